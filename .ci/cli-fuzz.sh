#!/usr/bin/env bash
# Builds the fuzz target of vorudizo-cli's image reading with clang,
# libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer in
# build-cli-fuzz/, and runs it from the seed corpus for a bounded time.
# Usage: .ci/cli-fuzz.sh [SECONDS]   (default 60; 1800 for a long run)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/ensure-packages.sh
ensure_packages clang libclang-rt-dev cmake make pkg-config libleptonica-dev

seconds=${1:-60}
build=build-cli-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVORUDIZO_SANITIZE=ON -DVORUDIZO_CLI_FUZZ=ON -DVORUDIZO_BUILD_TESTS=OFF -DVORUDIZO_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" --target cli_image_fuzz

# New inputs go to a scratch folder; the seeds in the tree stay as they are.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log=$work/fuzz.log
if ! "$build/tools/cli_image_fuzz" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
    -artifact_prefix="$build/" "$work" tests/tools/fuzz/image_corpus >"$log" 2>&1; then
  grep -v '^libpng' "$log" | tail -60
  echo "cli-fuzz: the image reading fuzz target found a fault (artifact in $build/)" >&2
  exit 1
fi
grep -E '^#[0-9]+ *DONE|Done [0-9]+ runs' "$log" | tail -1
echo "cli-fuzz: image reading fuzzed for ${seconds} s, nothing found"
