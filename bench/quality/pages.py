"""Whole pages (filled in below)."""
CASES = []
