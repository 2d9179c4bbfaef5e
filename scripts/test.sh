#!/usr/bin/env bash
# Sets up, checks format and clang-tidy, builds the tests under AddressSanitizer and UndefinedBehaviorSanitizer
# (leak checking on) and runs the whole suite; then builds the suite again as a Release
# build (NDEBUG, no sanitizers) and runs it, so that a run-time check that exists only in
# an assert shows.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"

# Every tracked C++ source follows the root .clang-format.
find "$root/platform" "$root/system" "$root/tests" "$root/bench" "$root/examples" \
     -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \) -print0 |
  xargs -0 clang-format --dry-run --Werror

cmake -S "$root" -B "$root/build/sanitize" -DCMAKE_BUILD_TYPE=Debug -DSOQCOS_SANITIZE=ON \
      -DSOQCOS_WERROR=ON -DSOQCOS_BUILD_BENCH=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null

# clang-tidy over every translation unit, with the root .clang-tidy (warnings are errors).
# The generated header the library includes is made by the configure step above.
run-clang-tidy -p "$root/build/sanitize" -quiet -j"$(nproc)" \
  "^$root/(platform|system|tests|bench|examples)/" >"$root/build/clang-tidy.log" 2>&1 ||
  { grep -E "error:|warning:" "$root/build/clang-tidy.log" | sort -u; exit 1; }
cmake --build "$root/build/sanitize" -j"$(nproc)"
(
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  ctest --test-dir "$root/build/sanitize" --output-on-failure -j"$(nproc)"
)

cmake -S "$root" -B "$root/build/release-tests" -DCMAKE_BUILD_TYPE=Release -DSOQCOS_WERROR=ON \
      >/dev/null
cmake --build "$root/build/release-tests" -j"$(nproc)"
# The shared library exports only its interface, and an installed tree is found and linked.
bash "$root/scripts/check-exported-symbols.sh" \
     "$root/build/release-tests/system/libsystemobject_qcos.so"
bash "$root/scripts/check-package.sh" "$root/build/release-tests"
ctest --test-dir "$root/build/release-tests" --output-on-failure -j"$(nproc)"
