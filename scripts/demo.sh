#!/usr/bin/env bash
# The first set-up command: installs what it lacks through apt, builds the
# library, the tool, the tests and the benchmarks into build/, then runs
# vorudizo-cli on the sample pages (samples/samples.list gives each page's
# direction), writing a JSON file and an overlay picture per page to out/,
# and prints the text the Tesseract engine read from samples/horizontal.png.
# DEMO_BUILD_DIR and DEMO_OUT_DIR choose other folders than build/ and out/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/ensure-packages.sh

ensure_packages cmake g++ make pkg-config libleptonica-dev libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev libxml2-dev
# Tesseract and its Japanese data: the cut library's engine that reads the text.
ensure_packages libtesseract-dev tesseract-ocr-jpn tesseract-ocr-jpn-vert
build=${DEMO_BUILD_DIR:-build}
out=${DEMO_OUT_DIR:-out}
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$jobs"

cli=$build/tools/vorudizo-cli
if [[ ! -x $cli ]]; then
  echo "demo: $cli was not built (is Leptonica's pkg-config module 'lept' missing?)" >&2
  exit 1
fi
mkdir -p "$out"
echo
echo "\$ $cli --list samples/samples.list --out $out --overlay '$out/{name}.overlay.png'"
"$cli" --list samples/samples.list --out "$out" --overlay "$out/{name}.overlay.png"
echo "JSON and overlay pictures of $(grep -c '^[^#[:space:]]' samples/samples.list) sample pages are in $out/"
echo
echo "\$ $cli --quiet --out $out --text - samples/horizontal.png"
"$cli" --quiet --out "$out" --text - samples/horizontal.png
