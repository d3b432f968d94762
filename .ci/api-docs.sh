#!/usr/bin/env bash
# Renders the reference of the C interface with Doxygen; a public
# declaration without documentation, or a parameter without its
# description, fails the run (docs/Doxyfile treats warnings as errors).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/ensure-packages.sh
ensure_packages doxygen

rm -rf build-docs
doxygen docs/Doxyfile
echo "C interface reference: every declaration of vorudizo.h, direvadi.h and zuzezi.h documented; HTML in build-docs/html/"
