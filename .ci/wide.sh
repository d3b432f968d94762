#!/usr/bin/env bash
# CI: the whole test suite built and run as a 32-bit program (Debian's i386
# multiarch packages), and concurrent region calls under ThreadSanitizer.
# Builds in build-i386/ and build-tsan/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/ensure-packages.sh

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  [[ $(id -u) -eq 0 ]] && sudo=() || sudo=(sudo)
  "${sudo[@]}" dpkg --add-architecture i386
  "${sudo[@]}" apt-get update -qq
fi
# Leptonica's -dev package cannot sit beside its 64-bit twin, so the 32-bit
# build takes the 64-bit package's headers and the 32-bit shared library.
ensure_packages cmake make pkg-config g++-multilib libleptonica-dev libxml2-dev libcli11-dev \
  libgtest-dev:i386 libgmock-dev:i386 liblept5:i386 libxml2:i386
jobs=$(nproc 2>/dev/null || echo 2)
(( jobs > 4 )) && jobs=4

# --- 32-bit ---
build=build-i386
mkdir -p "$build/pkgconfig" "$build/lept" "$build/xml2"
ln -sf /usr/lib/i386-linux-gnu/liblept.so.5 "$build/lept/liblept.so"
ln -sf /usr/lib/i386-linux-gnu/libxml2.so.2 "$build/xml2/libxml2.so"
cat > "$build/i386.cmake" <<'CMAKE'
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_FIND_ROOT_PATH /usr/lib/i386-linux-gnu)
CMAKE
cat > "$build/pkgconfig/lept.pc" <<PC
Name: leptonica
Description: Leptonica, 32-bit shared library with the common headers
Version: 1.82.0
Libs: -L$PWD/$build/lept -llept
Cflags: -I/usr/include/leptonica
PC
# The same for libxml2, which the tool's tests parse their XML output with.
cat > "$build/pkgconfig/libxml-2.0.pc" <<PC
Name: libXML
Description: libxml2, 32-bit shared library with the common headers
Version: 2.9.14
Libs: -L$PWD/$build/xml2 -lxml2
Cflags: -I/usr/include/libxml2
PC
PKG_CONFIG_LIBDIR="$PWD/$build/pkgconfig" cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$PWD/$build/i386.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORUDIZO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs"
file "$build/tests/vorudizo_unit_tests" | grep -q "ELF 32-bit" || { echo "wide: the tests are not 32-bit" >&2; exit 1; }
ctest --test-dir "$build" --output-on-failure -j"$jobs"
echo "32-bit test suite passed"

# --- ThreadSanitizer: region calls on different pages at once ---
build=build-tsan
tsan=(-fsanitize=thread -fno-omit-frame-pointer)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORUDIZO_BUILD_TOOLS=OFF -DVORUDIZO_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS="${tsan[*]}" -DCMAKE_CXX_FLAGS="${tsan[*]}" \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build "$build" -j"$jobs" --target abi_host_tests zuzezi_tests
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
"$build/tests/abi_host_tests" --gtest_filter='SharedLibraryThreads.*'
"$build/tests/zuzezi_tests" --gtest_filter='*Thread*'
echo "ThreadSanitizer run passed"
