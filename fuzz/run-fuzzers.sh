#!/usr/bin/env bash
# Builds the libFuzzer targets with clang-14 and the sanitizers, replays each target's
# committed corpus, then fuzzes each for FUZZ_SECONDS (60 by default) from a copy of it.
# Exits non-zero on any crash; the crashing inputs are kept in <build>/fuzz-artifacts.
#   fuzz/run-fuzzers.sh [build-dir]      (default: build-fuzz in the source folder)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-fuzz}"
seconds="${FUZZ_SECONDS:-60}"
targets=(fuzz_location_file fuzz_jpeg_picture fuzz_naming fuzz_inspection fuzz_merge_plan)
options=(-rss_limit_mb=2048 -timeout=10)

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++-14 -DTAVREL_FUZZ=ON \
    -DTAVREL_SANITIZE=ON -DTAVREL_TESTS=OFF -DTAVREL_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"

failed=0
summary=()
for target in "${targets[@]}"; do
    binary="$build/fuzz/$target"
    seeds="$root/fuzz/corpus/$target"
    log="$artifacts/$target.log"

    # Every committed input, the old crashes among them, must pass as it is.
    if ! "$binary" "${options[@]}" "$seeds"/* >"$log" 2>&1; then
        summary+=("$target: a committed corpus input fails, see $log")
        failed=1
        continue
    fi

    mkdir -p "$work/$target"
    cp -R "$seeds/." "$work/$target/"
    if "$binary" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$artifacts/$target-" "$work/$target" >"$log" 2>&1; then
        runs="$(grep -o 'Done [0-9]* runs' "$log" | tail -n 1 | grep -o '[0-9]*' || echo '?')"
        summary+=("$target: $runs executions, no crash")
    else
        summary+=("$target: CRASH, input in $artifacts/$target-*, log $log")
        tail -n 40 "$log" >&2
        failed=1
    fi
done

printf '%s\n' "${summary[@]}"
exit "$failed"
