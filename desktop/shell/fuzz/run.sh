#!/usr/bin/env bash
# Fuzzes the agent log's fatal-line parser with libFuzzer (clang from Debian), by default for 60 s.
#   fuzz/run.sh [seconds]
# Not part of the test command. Crashes are written to build-fuzz/ as crash-* files.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
shell="$(cd "$here/.." && pwd)"
. "$shell/../../scripts/lib/common.sh"

missing=()
for pkg in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
if [ "${#missing[@]}" -gt 0 ]; then
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

out="$shell/build-fuzz"
mkdir -p "$out/corpus"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I "$shell/src" "$here/fatal_line_fuzz.cpp" "$shell/src/agent/text.cpp" -o "$out/fatal_line_fuzz"
cd "$out"
./fatal_line_fuzz -max_total_time="${1:-60}" -max_len=4096 -print_final_stats=1 corpus "$here/corpus"
