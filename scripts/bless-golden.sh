#!/usr/bin/env bash
# Rewrites the golden results in tests/golden/expected/ from the current
# code, after a change meant to alter them; the diff is then reviewed in the
# commit. Builds into build/ as scripts/test.sh does.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j4 --target golden_pages_test
rm -f tests/golden/expected/*.json
build/tests/golden/golden_pages_test --bless --gtest_brief=1
git status --short tests/golden/expected
