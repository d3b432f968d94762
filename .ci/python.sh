#!/usr/bin/env bash
# CI: installs the Python package with pip into a fresh virtual environment
# (offline: Debian's numpy, PIL, pytest and distributed come through
# --system-site-packages), runs its tests, including the Dask batch example
# on a two-worker local cluster, from outside the source tree so that the
# installed copy is the one tested, and loads an installed library through
# the loader when the build has install rules.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
source scripts/lib/ensure-packages.sh
ensure_packages cmake g++ make pkg-config libleptonica-dev \
  python3 python3-venv python3-pip python3-setuptools python3-numpy python3-pil python3-pytest python3-distributed

build=${PYTHON_CI_BUILD_DIR:-build}
if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORUDIZO_BUILD_TESTS=OFF -DVORUDIZO_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j4 --target vorudizo vorudizo-cli

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
/usr/bin/python3 -m venv --system-site-packages "$scratch/venv"
python=$scratch/venv/bin/python
"$python" -m pip install --quiet --no-index --no-build-isolation "$repo/python"
"$python" -c 'import sys, vorudizo; assert vorudizo.__file__.startswith(sys.prefix), vorudizo.__file__'

cd "$scratch"
status=0
VORUDIZO_LIBRARY=$repo/$build/libvorudizo.so VORUDIZO_CLI=$repo/$build/tools/vorudizo-cli \
  "$python" -m pytest -q -p no:cacheprovider "$repo/python/tests" || status=$?
if [[ $status -eq 5 ]]; then
  echo "python: pytest collected no tests" >&2
  exit 1
fi
[[ $status -eq 0 ]] || exit "$status"

# The installed library, found through the loader with nothing named.
cmake --install "$repo/$build" --prefix "$scratch/prefix" >/dev/null
lib=$(find "$scratch/prefix" -name 'libvorudizo.so.0' -print -quit 2>/dev/null || true)
if [[ -n $lib ]]; then
  env -u VORUDIZO_LIBRARY LD_LIBRARY_PATH="$(dirname "$lib")" "$python" -c '
import numpy, vorudizo
assert vorudizo.library_path() == "libvorudizo.so.0", vorudizo.library_path()
assert vorudizo.recognise(numpy.ones((8, 8), bool), mode="char").lines
print("python: the installed libvorudizo.so.0 loads through the loader")'
else
  echo "python: the build installs no libvorudizo.so.0; the installed-library check was left out" >&2
fi
echo "python package tests passed"
