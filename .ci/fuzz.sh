#!/usr/bin/env bash
# CI: the fuzz targets, built with clang (libFuzzer, ASan, UBSan) in
# build-fuzz/, each run for a bounded time from its seed corpus in the tree.
# FUZZ_SECONDS sets the time per target (default 75). A finding fails the
# run; the input that shows it is left in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/ensure-packages.sh

ensure_packages cmake make clang libclang-rt-14-dev
seconds=${FUZZ_SECONDS:-75}
jobs=$(nproc 2>/dev/null || echo 2)
(( jobs > 4 )) && jobs=4
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORUDIZO_FUZZ=ON \
  -DVORUDIZO_BUILD_TESTS=OFF -DVORUDIZO_BUILD_TOOLS=OFF -DVORUDIZO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target region_fuzz

mkdir -p "$build/findings"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/tests/fuzz/region_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=20 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$build/findings/" "$work" tests/fuzz/region_corpus
echo "region_fuzz: no finding in ${seconds} s"
