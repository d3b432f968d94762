#!/usr/bin/env bash
# Installs the library into a scratch prefix, builds the example hosts
# against it through its CMake package and through pkg-config and runs
# them, then builds the Debian packages and checks what each one holds.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/ensure-packages.sh
ensure_packages cmake g++ make pkg-config libleptonica-dev dpkg-dev file

jobs=${VORUDIZO_JOBS:-$(nproc 2>/dev/null || echo 2)}
build=build-package
scratch=$(mktemp -d /tmp/vorudizo-package.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DVORUDIZO_BUILD_TESTS=OFF -DVORUDIZO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs" >/dev/null

# 1. Install into a scratch prefix.
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(find "$prefix" -name libvorudizo.so.0 -printf '%h\n')
soname=$(readelf -d "$libdir/libvorudizo.so.0" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
[[ $soname == libvorudizo.so.0 ]] || { echo "SONAME is '$soname', not libvorudizo.so.0" >&2; exit 1; }
header_version=$(sed -n 's/^#define VORUDIZO_VERSION_STRING "\([^"]*\)".*/\1/p' include/vorudizo.h)
# The installed tool finds its libraries in the prefix.
[[ $("$prefix/bin/vorudizo-cli" --version) == "vorudizo-cli $header_version" ]] ||
  { echo "the installed vorudizo-cli does not run or names another version" >&2; exit 1; }
"$prefix/bin/vorudizo-cli" --quiet --engine placeholder --json - samples/horizontal.png | grep -q '"status": *0' ||
  { echo "the installed vorudizo-cli did not segment samples/horizontal.png" >&2; exit 1; }
echo "vorudizo-cli $header_version runs from the prefix"

# 2. Outside hosts: through find_package, and through pkg-config.
hosts=(single_char_host page_host)
declare -A host_args=([page_host]=tests/abi/two_lines.pbm)
cmake -S examples/installed -B "$scratch/cmake-host" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$scratch/cmake-host" >/dev/null
export PKG_CONFIG_PATH=$libdir/pkgconfig
if [[ $(pkg-config --modversion vorudizo) != "$header_version" ]]; then
  echo "vorudizo.pc says $(pkg-config --modversion vorudizo), vorudizo.h says '$header_version'" >&2
  exit 1
fi
mkdir -p "$scratch/pc-host"
for host in "${hosts[@]}"; do
  # shellcheck disable=SC2046
  cc -std=c99 -Wall -Werror examples/$host.c -o "$scratch/pc-host/$host" \
    $(pkg-config --cflags --libs vorudizo) -Wl,-rpath,"$(pkg-config --variable=libdir vorudizo)"
  # shellcheck disable=SC2086
  "$scratch/cmake-host/$host" ${host_args[$host]:-} >"$scratch/$host.cmake.out"
  # shellcheck disable=SC2086
  "$scratch/pc-host/$host" ${host_args[$host]:-} >"$scratch/$host.pc.out"
  cmp "$scratch/$host.cmake.out" "$scratch/$host.pc.out"
  echo "$host against the installed library (find_package and pkg-config): $(tail -n 1 "$scratch/$host.pc.out")"
done

# The page-layout library links through its own module; a null page is refused.
cat >"$scratch/layout_link.c" <<'C'
#include <stddef.h>
#include "vorudizo_layout.h"
int main(void) {
    LayoutResult result;
    return LayoutFindBlocks(NULL, &result) == LAYOUT_BAD_REQUEST && result.blockCount == 0 ? 0 : 1;
}
C
# shellcheck disable=SC2046
cc -std=c99 -Wall -Werror "$scratch/layout_link.c" -o "$scratch/layout_link" \
  $(pkg-config --cflags --libs vorudizo_layout) -Wl,-rpath,"$(pkg-config --variable=libdir vorudizo_layout)"
"$scratch/layout_link" || { echo "the installed page-layout library did not refuse a null page" >&2; exit 1; }
echo "vorudizo_layout against the installed library (pkg-config): links and runs"

# 3. Debian packages and their file lists.
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log" >&2; exit 1; }
version=$(pkg-config --modversion vorudizo)
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
deb() { echo "$build/${1}_${version}_${arch}.deb"; }
# Files (not folders) of a package, one path a line, links as "path -> target".
contents() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ { $1=$2=$3=$4=$5=""; sub(/^ +/, ""); print }' | sed 's|^\./||' | LC_ALL=C sort; }

L=usr/lib/$multiarch
expect_runtime="$L/libdirevadi.so.0 -> libdirevadi.so.$version
$L/libdirevadi.so.$version
$L/libvorudizo.so.0 -> libvorudizo.so.$version
$L/libvorudizo.so.$version
$L/libvorudizo_layout.so.0 -> libvorudizo_layout.so.$version
$L/libvorudizo_layout.so.$version
$L/libzuzezi.so.0 -> libzuzezi.so.$version
$L/libzuzezi.so.$version"
expect_development="$L/cmake/vorudizo/vorudizoConfig.cmake
$L/cmake/vorudizo/vorudizoConfigVersion.cmake
$L/cmake/vorudizo/vorudizoTargets-release.cmake
$L/cmake/vorudizo/vorudizoTargets.cmake
$L/libdirevadi.so -> libdirevadi.so.0
$L/libvorudizo.so -> libvorudizo.so.0
$L/libvorudizo_layout.so -> libvorudizo_layout.so.0
$L/libzuzezi.so -> libzuzezi.so.0
$L/pkgconfig/vorudizo.pc
$L/pkgconfig/vorudizo_layout.pc
usr/include/direvadi.h
usr/include/vorudizo.h
usr/include/vorudizo_layout.h
usr/include/zuzezi.h"

check_list() {  # package, expected list
  if ! diff <(LC_ALL=C sort <<<"$2") <(contents "$(deb "$1")") >"$scratch/diff"; then
    echo "$1: file list differs from the expected one (< expected, > packaged):" >&2
    cat "$scratch/diff" >&2
    exit 1
  fi
  echo "$1: $(echo "$2" | wc -l) files as expected"
}
check_list libvorudizo0 "$expect_runtime"
check_list libvorudizo-dev "$expect_development"
dpkg-deb -f "$(deb libvorudizo-dev)" Depends | grep -qx "libvorudizo0 (= $version)" ||
  { echo "libvorudizo-dev does not depend on libvorudizo0 (= $version)" >&2; exit 1; }
dpkg-deb --fsys-tarfile "$(deb libvorudizo-dev)" | tar -xO ./$L/pkgconfig/vorudizo.pc | grep -qx 'prefix=/usr' ||
  { echo "the packaged vorudizo.pc does not say prefix=/usr" >&2; exit 1; }

# The tool's package: the program and its manual.
tool_files=$(contents "$(deb vorudizo-cli)")
grep -qx 'usr/bin/vorudizo-cli' <<<"$tool_files" || { echo "vorudizo-cli: no usr/bin/vorudizo-cli" >&2; exit 1; }
grep -q '^usr/share/man/man1/vorudizo-cli\.1' <<<"$tool_files" || { echo "vorudizo-cli: no manual page" >&2; exit 1; }
dpkg-deb -f "$(deb vorudizo-cli)" Depends | grep -q "libvorudizo0 (= $version)" ||
  { echo "vorudizo-cli does not depend on libvorudizo0 (= $version)" >&2; exit 1; }
echo "vorudizo-cli: the program and its manual"
echo "packages in $build/:" "$(cd "$build" && echo ./*.deb)"
