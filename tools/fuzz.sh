#!/usr/bin/env bash
# Builds every fuzz harness (fuzz/*_fuzz.cpp) with clang and libFuzzer in build-fuzz/, then runs each for
# SECONDS (default 10) over a copy of its seed corpus fuzz/corpus/<name>/. Fails on the first crash, leak,
# undefined behaviour or time-out, and leaves the input that caused it in build-fuzz/fuzz/artifacts/.
#
#   tools/fuzz.sh [SECONDS]         every harness
#   TB_FUZZ_ONLY=script tools/fuzz.sh 60    one harness (its name without _fuzz)
#   tools/fuzz.sh --runs 1000000    each harness for that many executions, however long it takes
#   TB_FUZZ_PARALLEL=4 tools/fuzz.sh --runs 1000000   four harnesses at a time
#
# Replay a saved input: build-fuzz/fuzz/<name>_fuzz build-fuzz/fuzz/artifacts/<name>/crash-...
set -euo pipefail
TB_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SECONDS_EACH=10
RUNS=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) RUNS="${2:-}"; shift 2 || { echo "usage: tools/fuzz.sh [SECONDS] [--runs N]" >&2; exit 2; } ;;
    *) SECONDS_EACH="$1"; shift ;;
  esac
done
case "$SECONDS_EACH" in '' | *[!0-9]*) echo "usage: tools/fuzz.sh [SECONDS] [--runs N]" >&2; exit 2 ;; esac
if [ -n "$RUNS" ]; then
  case "$RUNS" in *[!0-9]*) echo "tools/fuzz.sh: --runs needs a whole number" >&2; exit 2 ;; esac
fi
PARALLEL="${TB_FUZZ_PARALLEL:-1}"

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
# One harness over a copy of its seeds; prints its line and returns non-zero on a fault.
fuzz_one() {
  local prog="$1" name="$2"
  local seeds="$TB_ROOT/fuzz/corpus/$name"
  [ -d "$seeds" ] || seeds="$TB_ROOT/fuzz/corpus/$prog"
  local work
  work="$(mktemp -d)"
  [ -d "$seeds" ] && cp -r "$seeds/." "$work/"
  local artifacts="$BUILD/fuzz/artifacts/$name"
  mkdir -p "$artifacts"
  local log="$BUILD/fuzz/$name.log"
  local limit=(-max_total_time="$SECONDS_EACH")
  [ -n "$RUNS" ] && limit=(-runs="$RUNS")
  local ok=0
  # Inputs the fuzzer adds go to the copy: the committed corpus only changes by hand.
  if "$BUILD/fuzz/$prog" "$work" "${limit[@]}" -timeout=30 -rss_limit_mb=2048 \
      -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$artifacts/" >"$log" 2>&1; then
    local runs time
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
    time="$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log")"
    echo "fuzz: $name: ${runs:-?} runs in ${time:-$SECONDS_EACH} s, no crash"
  else
    echo "fuzz: $name: FAILED (log $log, inputs in $artifacts):" >&2
    grep -E "ERROR|runtime error|deadly|Test unit written|^ *#[0-9]+ " "$log" | head -40 >&2 || true
    ok=1
  fi
  rm -rf "$work"
  return "$ok"
}

status=0
found=0
running=0
for src in "$TB_ROOT"/fuzz/*_fuzz.cpp; do
  prog="$(basename "$src" .cpp)"
  name="${prog%_fuzz}"
  [ -n "${TB_FUZZ_ONLY:-}" ] && [ "$TB_FUZZ_ONLY" != "$name" ] && continue
  found=$((found + 1))
  fuzz_one "$prog" "$name" &
  running=$((running + 1))
  # A free place goes to the next harness as soon as any one ends.
  if [ "$running" -ge "$PARALLEL" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
if [ "$found" -eq 0 ]; then
  echo "fuzz: no harness matched" >&2
  exit 1
fi
exit "$status"
