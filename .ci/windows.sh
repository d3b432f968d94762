#!/usr/bin/env bash
# Cross-builds vorudizo.dll and the stand-in DLLs for 32-bit and 64-bit
# Windows with mingw-w64, checks that each imports only system DLLs (and
# ours) and exports exactly its calls, runs the record layout check and the
# example hosts under Wine, and compares the hosts' output with the same
# hosts built for Linux.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/ensure-packages.sh

sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo[@]}" dpkg --add-architecture i386
  "${sudo[@]}" apt-get update -qq
fi
ensure_packages cmake make g++ g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine64 wine32:i386 python3-pil

jobs=${VORUDIZO_JOBS:-$(nproc 2>/dev/null || echo 2)}
builds=build-windows
scratch=$(mktemp -d /tmp/vorudizo-windows.XXXXXX)
export WINEPREFIX=$scratch/wine WINEDEBUG=-all WINEARCH=win64
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

configure() {  # build folder, extra cmake arguments...
  local dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DVORUDIZO_BUILD_TESTS=OFF -DVORUDIZO_BUILD_BENCH=OFF \
    -DVORUDIZO_BUILD_TOOLS=OFF -DCMAKE_RUNTIME_OUTPUT_DIRECTORY="$PWD/$dir/bin" "$@" >/dev/null
  cmake --build "$dir" -j"$jobs" >/dev/null
}

configure "$builds/linux"
for arch in i686 x86_64; do
  configure "$builds/$arch" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-$arch.cmake
done

# The DLLs' tables: imports only from Windows itself and from each other,
# exports exactly the calls of their headers.
system_dlls='^(KERNEL32|msvcrt)\.dll$'
own_dlls='^(vorudizo|direvadi|zuzezi)\.dll$'
declare -A exports=(
  [vorudizo.dll]="RecogEnd RecogOneRegion RecogOneRegionEx RecogStart"
  [direvadi.dll]="FreeCutLibrary IsRecognizable IsRecognizableWithProbability LoadCutLibrary RecogOneLine"
  [zuzezi.dll]="DetectUnderLine EraseUnderLine ReleaseUnderLine")
for arch in i686 x86_64; do
  bin=$builds/$arch/bin
  for file in "$bin"/*.dll "$bin"/*.exe; do
    imports=$("$arch-w64-mingw32-objdump" -p "$file" | sed -n 's/^\s*DLL Name: //p')
    foreign=$(grep -Evi "$system_dlls" <<<"$imports" | grep -Ev "$own_dlls" || true)
    if [[ -n $foreign ]]; then
      echo "$arch $(basename "$file") imports other DLLs:" $foreign >&2
      exit 1
    fi
  done
  for dll in "${!exports[@]}"; do
    # The name table's rows look like "[   0] RecogEnd".
    got=$("$arch-w64-mingw32-objdump" -p "$bin/$dll" |
      sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^\s*\[ *[0-9]*\] \([A-Za-z_][A-Za-z0-9_@]*\)$/\1/p' |
      LC_ALL=C sort | xargs)
    if [[ $got != "${exports[$dll]}" ]]; then
      echo "$arch $dll exports: $got; expected: ${exports[$dll]}" >&2
      exit 1
    fi
  done
  echo "$arch: vorudizo.dll, direvadi.dll, zuzezi.dll import only KERNEL32 and msvcrt (and each other) and export exactly their calls"
done

wineboot -i >/dev/null 2>&1
run_windows() {  # arch, program, arguments...: output with Windows' line ends removed
  local arch=$1 program=$2
  shift 2
  wine "$builds/$arch/bin/$program.exe" "$@" | tr -d '\r'
}

# The record layouts as each target's compiler lays them out: the 32-bit
# offsets are asserted in the check itself, and 64-bit Windows must lay the
# records out as 64-bit Linux does.
g++ -std=c++17 -Iinclude -Isrc tests/abi/layout_check.cpp -o "$builds/linux/bin/layout_check"
linux_layout=$("$builds/linux/bin/layout_check")
for arch in i686 x86_64; do
  "$arch-w64-mingw32-g++" -std=c++17 -O1 -static -Iinclude -Isrc tests/abi/layout_check.cpp \
    -o "$builds/$arch/bin/layout_check.exe"
  bits=$([[ $arch == i686 ]] && echo 32 || echo 64)
  layout=$(run_windows "$arch" layout_check)
  grep -q "^layout ok: $bits-bit" <<<"$layout" || { echo "$arch layout check: $layout" >&2; exit 1; }
  if [[ $arch == x86_64 && $layout != "$linux_layout" ]]; then
    echo "x86_64 layout differs from Linux: $layout / $linux_layout" >&2
    exit 1
  fi
  echo "$arch: $layout"
done

# The hosts on the sample pages, in every mode: the same output from all
# three builds. Region mode runs on every page of samples/samples.list; the
# line and character modes take the first line and the first character that
# region mode found on the horizontal page.
cases=("single_char_host")
while read -r image direction _; do
  page=$scratch/${image%.png}.pbm
  /usr/bin/python3 -c 'import sys; from PIL import Image; Image.open(sys.argv[1]).convert("1").save(sys.argv[2])' \
    "samples/$image" "$page"
  # The hosts have no layout step: a page left to it runs as horizontal.
  [[ $direction == auto ]] && direction=horizontal
  cases+=("page_host -d $direction $page")
done < <(grep '^[^#[:space:]]' samples/samples.list)
reference=$("$builds/linux/bin/page_host" "$scratch/horizontal.pbm")
first_line=$(sed -n 's/^mark \([0-9]*\) \([0-9]*\) \([0-9]*\) \([0-9]*\)$/\1,\2,\3,\4/p' <<<"$reference" | head -n 1)
first_char=$(sed -n 's/^char [^ ]* box \([0-9]*\) \([0-9]*\) \([0-9]*\) \([0-9]*\) .*/\1,\2,\3,\4/p' <<<"$reference" | head -n 1)
cases+=(
  "page_host -m line -r $first_line $scratch/horizontal.pbm"
  "page_host -m char -r $first_char $scratch/horizontal.pbm")
for case in "${cases[@]}"; do
  read -r -a command <<<"$case"
  linux=$("$builds/linux/bin/${command[0]}" "${command[@]:1}")
  for arch in i686 x86_64; do
    windows=$(run_windows "$arch" "${command[@]}")
    if [[ $windows != "$linux" ]]; then
      echo "$arch differs from Linux on: ${case//$scratch\//}" >&2
      diff <(echo "$linux") <(echo "$windows") | head -n 20 >&2
      exit 1
    fi
  done
  echo "same on Linux, i686 and x86_64: ${case//$scratch\//} -> $(tail -n 1 <<<"$linux")"
done
