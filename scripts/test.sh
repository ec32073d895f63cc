#!/usr/bin/env bash
# Installs what is missing, checks the layout of the code against
# .clang-format, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer (warnings are errors there) and runs every test,
# then builds everything again without the sanitizers (optimised, as a release
# is built) and runs every test there too: a test that passes only under the
# sanitizers' allocator fails here. Last, every fuzz target of fuzz/ runs for
# a few seconds (scripts/fuzz.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/check-format.sh"

bash "$root/scripts/build.sh" build-test -DCMAKE_BUILD_TYPE=Debug -DNW_SANITIZE=ON -DNW_WERROR=ON
(cd "$root/build-test" && ctest --output-on-failure --parallel "$(nproc)" --timeout 600)

bash "$root/scripts/build.sh" build-plain -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNW_SANITIZE=OFF
(cd "$root/build-plain" && ctest --output-on-failure --parallel "$(nproc)" --timeout 600)

bash "$root/scripts/fuzz.sh" 5
