#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for the given number of seconds (default 60).
# An input that makes a target fail is written to crash-*/timeout-* here: keep it
# in tests/fuzz/crashers/<target without fuzz_>/ (see the README there).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
dir=build/fuzz
CXX=clang++ cmake -S . -B $dir -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDORVEK_QT=OFF -DDORVEK_FUZZ=ON >/dev/null
cmake --build $dir -j "$(nproc)"
shopt -s nullglob
for target in $dir/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus=$dir/corpus/$name
  mkdir -p "$corpus"
  # The committed seeds and the kept crashers join the corpus where they exist.
  inputs=()
  for extra in tests/fuzz/seeds/${name#fuzz_} tests/fuzz/crashers/${name#fuzz_}; do
    [ -d "$extra" ] && inputs+=("$extra")
  done
  echo "== $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 "$corpus" "${inputs[@]}"
done
