#!/usr/bin/env bash
# The checks CI runs after the test command (scripts/test.sh):
#   1. every C++ file of the project is formatted as the committed .clang-format says;
#   2. the headless build (-DPERISCANS_GUI=OFF), built with AddressSanitizer and
#      UndefinedBehaviorSanitizer in ./build-ci-sanitize, passes its core, platform and command-line
#      tests. Warnings are errors there, as in scripts/test.sh.
# Arguments go to that build's configure step, e.g. -DCMAKE_CXX_COMPILER_LAUNCHER=ccache.
set -euo pipefail
cd "$(dirname "$0")/.."

echo "== Format: $(clang-format --version)"
find src tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z |
  xargs -0 clang-format --dry-run -Werror

echo "== Headless build with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-ci-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPERISCANS_GUI=OFF \
  -DPERISCANS_BENCH=OFF -DPERISCANS_WERROR=ON -DPERISCANS_SANITIZE=address,undefined "$@" >/dev/null
cmake --build build-ci-sanitize --parallel "$(nproc)"
# A finding fails its test (the build stops at the first undefined behaviour too); the stack says where.
export UBSAN_OPTIONS="print_stacktrace=1"
ctest --test-dir build-ci-sanitize --output-on-failure --parallel "$(nproc)"
