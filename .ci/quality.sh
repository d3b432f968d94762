#!/usr/bin/env bash
# CI: the quality benchmark's README command runs end to end on a few
# pages of every case, one fixed seed (Tesseract left out to keep it short).
set -euo pipefail
cd "$(dirname "$0")/.."
bash bench/quality/run.sh --seed 1 --pages 1 --kind all --tesseract off --out /tmp/vorudizo-quality-ci
