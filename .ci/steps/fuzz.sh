#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan with float-cast-overflow) and runs each for
# a bounded time from its committed seeds. Any crash, sanitizer report or hang fails the step.
# FUZZ_SECONDS sets the time per target (default 60).
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds="${FUZZ_SECONDS:-60}"
# The main build with QUORVEL_FUZZ: every object instrumented, the fuzzers linking the program's
# own libraries. Only the fuzzers and what they link are built.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_number fuzz_linkage fuzz_clip fuzz_linkage_file fuzz_target_points

# The renderer writes text; Qt needs a platform for its fonts but no screen.
export QT_QPA_PLATFORM=offscreen
# Leak checking stays off: fontconfig and Qt's font database fill process-wide caches on the
# first text drawn and keep them until exit, which libFuzzer's per-input leak check reports as
# leaks of that input. Leaks of our own code are covered by the LeakSanitizer run of the test suite.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:allocator_may_return_null=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

status=0
for target in number linkage clip linkage_file target_points; do
  work="build-fuzz/corpus/$target"
  mkdir -p "$work" build-fuzz/artifacts
  seeds=("fuzz/corpus/$target")
  # The program's own clip is the best seed of the clip decoder.
  [ "$target" = clip ] && seeds+=(resources/clip)
  echo "== fuzz_$target for ${seconds}s"
  if ! "build-fuzz/fuzz/fuzz_$target" "$work" "${seeds[@]}" \
        -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=25 -print_final_stats=1 \
        -artifact_prefix="build-fuzz/artifacts/$target-" 2>"build-fuzz/fuzz_$target.log"; then
    tail -n 60 "build-fuzz/fuzz_$target.log"
    echo "fuzz_$target failed; the input is in build-fuzz/artifacts/" >&2
    status=1
  fi
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "build-fuzz/fuzz_$target.log" || true
done
exit "$status"
