#!/usr/bin/env bash
# Builds the program with AddressSanitizer into build-asan/ (or $QUILLMOR_ASAN_BUILD_DIR) and runs
# the deep-JSON probe against it. The probe drives the real program over its socket, so only the
# program needs the sanitizer: the probe itself comes from the ordinary build (build/, or
# $QUILLMOR_BUILD_DIR). Any report of the sanitizer fails the run and is printed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
asan_build=${QUILLMOR_ASAN_BUILD_DIR:-$root/build-asan}
build=${QUILLMOR_BUILD_DIR:-$root/build}
flags="-fsanitize=address -fno-omit-frame-pointer"
cmake -S "$root" -B "$asan_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMOR_BUILD_TESTS=OFF \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=address >/dev/null
cmake --build "$asan_build" -j "$(nproc)" --target quillmor
cmake --build "$build" -j "$(nproc)" --target quillmor_tests

reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
status=0
# Leaks at exit are not what the probe looks for; the program is stopped by a signal anyway.
ASAN_OPTIONS="detect_leaks=0:halt_on_error=1:log_path=$reports/asan" \
  QUILLMOR_TEST_PROGRAM="$asan_build/src/quillmor" \
  "$build/tests/quillmor_tests" --gtest_filter='DeepJsonProbe*' || status=$?
if compgen -G "$reports/asan*" >/dev/null; then
  cat "$reports"/asan*
  echo "AddressSanitizer reported the faults above" >&2
  exit 1
fi
exit "$status"
