#!/usr/bin/env bash
# Builds the library, the stand-in libraries and the tests, and runs every
# test with CTest. --sanitize builds with ASan and UBSan in build-sanitize/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/ensure-packages.sh

build_dir=build
cmake_args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [[ "${1:-}" == "--sanitize" ]]; then
  build_dir=build-sanitize
  cmake_args=(-DCMAKE_BUILD_TYPE=Debug -DVORUDIZO_SANITIZE=ON -DVORUDIZO_BUILD_BENCH=OFF)
fi

ensure_packages cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev libleptonica-dev libcli11-dev libxml2-dev \
  python3 python3-numpy python3-pil fonts-noto-cjk fonts-ipafont
# The cut library's Tesseract engine and its tests on rendered lines.
ensure_packages libtesseract-dev tesseract-ocr-jpn tesseract-ocr-jpn-vert libfreetype-dev
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$build_dir" "${cmake_args[@]}" >/dev/null
cmake --build "$build_dir" -j"$jobs"
ctest --test-dir "$build_dir" --output-on-failure -j"$jobs"

# The Python package's tests (pytest) over this build, from the source tree;
# .ci/python.sh runs them on a copy installed with pip.
if [[ $build_dir == build ]]; then
  ensure_packages python3 python3-numpy python3-pil python3-pytest python3-distributed
  library=$PWD/$build_dir/libvorudizo.so
  (cd python && VORUDIZO_LIBRARY=$library PYTHONPATH=. /usr/bin/python3 -m pytest -q -p no:cacheprovider tests)
fi
