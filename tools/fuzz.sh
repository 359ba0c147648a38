#!/usr/bin/env bash
# Builds every fuzz harness (fuzz/*_fuzz.cpp) with clang and libFuzzer in build-fuzz/, then runs each for
# SECONDS (default 10) over a copy of its seed corpus fuzz/corpus/<name>/. Fails on the first crash, leak,
# undefined behaviour or time-out, and leaves the input that caused it in build-fuzz/fuzz/artifacts/.
#
#   tools/fuzz.sh [SECONDS]         every harness
#   TB_FUZZ_ONLY=script tools/fuzz.sh 60    one harness (its name without _fuzz)
#
# Replay a saved input: build-fuzz/fuzz/<name>_fuzz build-fuzz/fuzz/artifacts/<name>/crash-...
set -euo pipefail
TB_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SECONDS_EACH="${1:-10}"
case "$SECONDS_EACH" in '' | *[!0-9]*) echo "usage: tools/fuzz.sh [SECONDS]" >&2; exit 2 ;; esac

. "$TB_ROOT/tools/deps.sh"
# shellcheck disable=SC2034  # read by tb_install_deps
TB_PACKAGES="$TB_PACKAGES clang libclang-rt-14-dev"
tb_install_deps

BUILD="$TB_ROOT/build-fuzz"
JOBS="${TB_FUZZ_JOBS:-$(nproc)}"
# -O1 keeps the harnesses quick while assertions stay on.
cmake -S "$TB_ROOT" -B "$BUILD" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG="-g -O1" -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DTB_FUZZ=ON -DTB_SANITIZE=OFF -DTB_BUILD_TESTS=OFF -DTB_BUILD_BENCH=OFF >/dev/null
target=fuzz
[ -n "${TB_FUZZ_ONLY:-}" ] && target="${TB_FUZZ_ONLY}_fuzz"
cmake --build "$BUILD" --target "$target" -- -j"$JOBS"

# Leaks fail the run too; the fuzzer keeps the sanitizers' reports even with the game's log lines closed off.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
status=0
found=0
for src in "$TB_ROOT"/fuzz/*_fuzz.cpp; do
  prog="$(basename "$src" .cpp)"
  name="${prog%_fuzz}"
  [ -n "${TB_FUZZ_ONLY:-}" ] && [ "$TB_FUZZ_ONLY" != "$name" ] && continue
  found=$((found + 1))
  seeds="$TB_ROOT/fuzz/corpus/$name"
  [ -d "$seeds" ] || seeds="$TB_ROOT/fuzz/corpus/$prog"
  work="$(mktemp -d)"
  [ -d "$seeds" ] && cp -r "$seeds/." "$work/"
  artifacts="$BUILD/fuzz/artifacts/$name"
  mkdir -p "$artifacts"
  log="$BUILD/fuzz/$name.log"
  # Inputs the fuzzer adds go to the copy: the committed corpus only changes by hand.
  if "$BUILD/fuzz/$prog" "$work" -max_total_time="$SECONDS_EACH" -timeout=30 -rss_limit_mb=2048 \
      -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$artifacts/" >"$log" 2>&1; then
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
    echo "fuzz: $name: ${runs:-?} runs in ${SECONDS_EACH} s, no crash"
  else
    echo "fuzz: $name: FAILED (log $log, inputs in $artifacts):" >&2
    grep -E "ERROR|runtime error|deadly|Test unit written|^ *#[0-9]+ " "$log" | head -40 >&2 || true
    status=1
  fi
  rm -rf "$work"
done
if [ "$found" -eq 0 ]; then
  echo "fuzz: no harness matched" >&2
  exit 1
fi
exit "$status"
