#!/usr/bin/env bash
# Quality benchmark: generates fresh pages with exact truth, runs the tool
# (and Tesseract, when it is installed) on them, and prints the tables.
#   bash bench/quality/run.sh [--seed N] [--pages N] [--kind regions|pages|all] [--out DIR] ...
# (bench.py --help lists every option.)
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/ensure-packages.sh
ensure_packages cmake g++ make pkg-config libleptonica-dev python3 python3-numpy python3-pil \
  fonts-noto-cjk fonts-ipafont
if [[ ! -f build/CMakeCache.txt ]]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build -j4 --target vorudizo-cli >/dev/null
export PYTHONDONTWRITEBYTECODE=1
exec /usr/bin/python3 bench/quality/bench.py "$@"
