#!/usr/bin/env bash
# The core's tests (engine and export, no Qt) under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build/sanitize
CXX=clang++ cmake -S . -B $dir -DCMAKE_BUILD_TYPE=Debug -DDORVEK_QT=OFF -DDORVEK_SANITIZE=ON >/dev/null
cmake --build $dir -j "$(nproc)"
cd $dir && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$(nproc)"
