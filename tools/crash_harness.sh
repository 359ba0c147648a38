#!/usr/bin/env bash
# Kills a headless game with SIGKILL at random moments while it saves, and checks after every kill that a fresh
# start reads prefs.json and services_version.txt intact and holding the last completed save.
#
#   tools/crash_harness.sh [--kills N] [--game PATH] [--seed N] [--max-delay SECONDS] [--keep] [--torn-writes]
#
# Defaults: 200 kills, build/tideborne, seed from the clock, kills within 1.3 s of the start.
# --torn-writes preloads tools/crash_harness_torn_writes.c (saves replaced in place, half at a time) and turns
# the verdict round: the run passes only when the harness caught damaged files or lost saves.
#
# A session plays, from the state it finds, one round after another: take 4 planks, 2 leaves and 1 metal,
# craft a floor in the crafting window, choose it in the hotbar, place it through the building mode on the next
# free tile of a fixed list (each tile beside the raft or an earlier one), then pause (which saves the settings
# store) and resume. The structure file is rewritten by the placement itself.
#
# The last completed save: the game prints "prefs Metal=V" after the pause's save has returned, and
# "structures count N" with its N entries after the placement's save has returned; each is flushed before the
# next frame starts. The baseline of a session is what the check before it read. After a kill, a copy of the
# data folder is started with a script that only reads, and must
#   - report no damaged, unreadable or moved-aside file and leave no *.bad file, and exit 0;
#   - hold Metal = V or V + 1 (the next round's metal may have been saved too, nothing else);
#   - hold the printed structure list, in order, with at most the next tile after it.
# A damaged file is one the start could not take in; a lost save is a file holding less than the last
# completed save (or a later one that does not follow from it). Both must be 0. And the two files must agree:
#   - the floors in the structure file plus the floors held (prefs Floor) are at most the metal given since a
#     fresh game (each round gives one metal and pays for its floor); more is a mismatch, a floor that stands
#     while the store has its cost back. Mismatches must be 0.
# A folder whose raft is full is replaced by a fresh one.
set -uo pipefail
TB_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
KILLS=200
GAME="$TB_ROOT/build/tideborne"
SEED=""
MAX_DELAY=1.3
KEEP=0
TORN=0
while [ $# -gt 0 ]; do
  case "$1" in
    --kills) KILLS="$2"; shift 2 ;;
    --game) GAME="$2"; shift 2 ;;
    --seed) SEED="$2"; shift 2 ;;
    --max-delay) MAX_DELAY="$2"; shift 2 ;;
    --keep) KEEP=1; shift ;;
    --torn-writes) TORN=1; shift ;;
    *) echo "usage: tools/crash_harness.sh [--kills N] [--game PATH] [--seed N] [--max-delay SECONDS] [--keep] [--torn-writes]" >&2; exit 2 ;;
  esac
done
[ -x "$GAME" ] || { echo "crash_harness: no game at $GAME (build it, or give --game)" >&2; exit 2; }
[ -n "$SEED" ] || SEED=$(( $(date +%s) % 100000 ))
RANDOM=$SEED

WORK="$(mktemp -d /tmp/tb-crash.XXXXXX)"
cleanup() { [ "$KEEP" = 1 ] || rm -rf "$WORK"; }
trap cleanup EXIT

PRELOAD=()
if [ "$TORN" = 1 ]; then
  cc -shared -fPIC -o "$WORK/torn_writes.so" "$TB_ROOT/tools/crash_harness_torn_writes.c" -ldl ||
    { echo "crash_harness: cannot build the torn-write stand-in" >&2; exit 2; }
  # A sanitizer build wants its runtime first; the stand-in only takes rename() from it.
  PRELOAD=(env LD_PRELOAD="$WORK/torn_writes.so" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0")
fi

# Free tiles of the diagonal grid round the starting raft, each beside the raft or an earlier one.
TILES=("-4 6" "-4 4" "-8 6" "-8 4" "-7 7" "-5 7" "-7 3" "-5 3" "-3 5" "-9 5" "-6 8" "-6 2")

# session_script FIRST_TILE: rounds from that tile to the last, then a long wait for the kill.
session_script() {
  echo "frames 3"
  # The shark is kept far off: a bite is a save of its own (the piece gone), which the list printed after the
  # last placement does not follow, so a session that idled long enough on a fast machine read as a lost save.
  echo "place shark -6 -1.5 -300"
  echo "echo session started"
  local i x z
  for ((i = $1; i < ${#TILES[@]}; i++)); do
    read -r x z <<<"${TILES[$i]}"
    cat <<EOF
give Wood 4
give Leaves 2
give Metal 1
tap "Canvas/Hotbar/Slot 0"
frames 2
tap "Canvas/Panels/CraftsPanel/TabRaftUp"
frames 2
craft Floor
frames 1
tap "Canvas/Panels/CraftsPanel/CloseCrafts"
frames 2
tap "Canvas/Hotbar/Slot 6"
frames 2
look at $x.1 0 $z.1
frames 3
tap "Canvas/ButtonsPanel/BuildButton"
frames 3
pause
dump prefs Metal
resume
dump structures
place shark -6 -1.5 -300
EOF
  done
  # The run itself lasts --seconds: a last wait ends with the script.
  printf 'repeat 100000\n  place shark -6 -1.5 -300\n  frames 300\nend\n'
}

printf 'frames 2\ndump prefs Metal Floor\ndump structures\nquit\n' >"$WORK/check.txt"

# The last complete "structures count N" block of a log: N, then its entries as "NAME X Z" lines; "none"
# when the log holds no complete block.
last_structures() {
  awk '
    /^structures count / { n = $3; got = 0; if (n == 0) last = 0; next }
    /^structure / && got < n { cur[++got] = $2 " " $3 " " $5; if (got == n) { last = n; for (i = 1; i <= n; i++) keep[i] = cur[i] } ; next }
    END { if (last == "") { print "none"; exit } print last; for (i = 1; i <= last; i++) print keep[i] }
  ' "$1"
}
last_metal() { sed -n 's/^prefs Metal=\([0-9]*\)$/\1/p' "$1" | tail -1; }
last_floor() { sed -n 's/^prefs Floor=\([0-9]*\)$/\1/p' "$1" | tail -1; }

# A fresh game's metal: every round gives one more, and pays for the floor it places, so floors standing or held
# can never outnumber the metal given since.
"$GAME" --headless --device-id crash-dev --data-dir "$WORK/fresh" --script "$WORK/check.txt" >"$WORK/fresh.out" 2>&1
METAL0="$(last_metal "$WORK/fresh.out")"
rm -rf "$WORK/fresh"
[ -n "$METAL0" ] || { echo "crash_harness: a fresh game printed no metal:" >&2; tail -3 "$WORK/fresh.out" >&2; exit 2; }

runs=0 kills=0 damaged=0 lost=0 mismatched=0 folders=0 saves_seen=0 midwrite=0
data="" baseMetal="" baseCount=0 baseList=""
new_folder() {
  folders=$((folders + 1))
  data="$WORK/data$folders"
  rm -rf "$WORK/data$((folders - 1))" "$WORK/data$((folders - 1)).check"
  baseMetal="" baseCount=0 baseList=""
}
new_folder

fail_note() { echo "crash_harness: kill $kills ($data): $*" >&2; }

while [ "$kills" -lt "$KILLS" ]; do
  [ "$baseCount" -ge "${#TILES[@]}" ] && new_folder
  session_script "$baseCount" >"$WORK/session.txt"
  runs=$((runs + 1))
  "${PRELOAD[@]}" "$GAME" --headless --seconds 100000 --seed "$((SEED + runs))" --device-id crash-dev --data-dir "$data" \
    --script "$WORK/session.txt" >"$WORK/out.txt" 2>"$WORK/err.txt" &
  pid=$!
  # Kill moments count from the first frame played, so a slow (instrumented, loaded) start does not use them up.
  for ((w = 0; w < 6000; w++)); do
    grep -q "^session started" "$WORK/out.txt" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  delay="$(awk -v r="$RANDOM" -v m="$MAX_DELAY" 'BEGIN { printf "%.3f", 0.02 + (r / 32767) * m }')"
  sleep "$delay"
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  status=$?
  if [ "$status" -ne 137 ]; then
    echo "crash_harness: the session ended by itself (status $status) before the kill:" >&2
    tail -5 "$WORK/err.txt" >&2
    exit 1
  fi
  kills=$((kills + 1))
  if grep -E "could not write|not saved|SaveFailed" "$WORK/err.txt" >/dev/null; then
    fail_note "a save failed while playing"; grep -E "could not write|not saved" "$WORK/err.txt" | head -3 >&2
    lost=$((lost + 1))
  fi

  # A temporary left behind means the kill came in the middle of a write (the next start removes it).
  [ -n "$(find "$data" -maxdepth 1 -name '*.tmp[0-9]*' 2>/dev/null | head -1)" ] && midwrite=$((midwrite + 1))

  # What the session had completed: its last printed save, else the baseline.
  wantMetal="$(last_metal "$WORK/out.txt")"
  [ -n "$wantMetal" ] && saves_seen=$((saves_seen + 1))
  [ -n "$wantMetal" ] || wantMetal="$baseMetal"
  printed="$(last_structures "$WORK/out.txt")"
  if [ "$printed" = none ]; then
    wantCount=$baseCount; wantList="$baseList"
  else
    wantCount="$(head -1 <<<"$printed")"; wantList="$(tail -n +2 <<<"$printed")"
  fi

  # A fresh start on a copy: the check's own quit must not become the next session's state.
  rm -rf "$data.check"
  if [ -d "$data" ]; then cp -a "$data" "$data.check"; else mkdir -p "$data.check"; fi
  "$GAME" --headless --device-id crash-dev --data-dir "$data.check" --script "$WORK/check.txt" \
    >"$WORK/check.out" 2>"$WORK/check.err"
  cstatus=$?
  bad="$(find "$data" -name '*.bad*' | head -1)"
  if [ "$cstatus" -ne 0 ] || [ -n "$bad" ] ||
      grep -E "damaged|cannot be read|could not be read|moved aside|kept as" "$WORK/check.err" >/dev/null; then
    damaged=$((damaged + 1))
    fail_note "the start after the kill did not read the saves intact (status $cstatus${bad:+, $bad}):"
    grep -v SharkBell "$WORK/check.err" | head -5 >&2
    cp -a "$data" "$WORK/damaged$kills" 2>/dev/null
    new_folder
    continue
  fi
  gotMetal="$(last_metal "$WORK/check.out")"
  gotAll="$(last_structures "$WORK/check.out")"
  gotCount="$(head -1 <<<"$gotAll")"; gotList="$(tail -n +2 <<<"$gotAll")"
  [ "$gotAll" = none ] && gotCount=0 && gotList=""
  ok=1
  if [ -n "$wantMetal" ]; then
    if [ -z "$gotMetal" ] || [ "$gotMetal" -lt "$wantMetal" ] || [ "$gotMetal" -gt $((wantMetal + 1)) ]; then
      ok=0; fail_note "Metal is ${gotMetal:-missing}, the last completed save held $wantMetal"
    fi
  fi
  if [ "$gotCount" -lt "$wantCount" ] || [ "$gotCount" -gt $((wantCount + 1)) ] ||
      [ "$(head -n "$wantCount" <<<"$gotList")" != "$(head -n "$wantCount" <<<"$wantList")" ]; then
    ok=0; fail_note "the structure file holds $gotCount entries, the last completed save held $wantCount"
  fi
  # Every entry must be the tile its round placed, in order.
  i=0
  while read -r name x z; do
    [ -n "$name" ] || continue
    if [ "$name $x $z" != "Floor ${TILES[$i]}" ]; then ok=0; fail_note "entry $i is \"$name $x $z\""; fi
    i=$((i + 1))
  done <<<"$gotList"
  # The two files must agree: a floor standing while the store has its materials back (placed on the device
  # before the store paid for it) is a free floor.
  gotFloor="$(last_floor "$WORK/check.out")"
  paid=$(( ${gotMetal:-$METAL0} - METAL0 ))
  if [ "$ok" = 1 ] && [ $((gotCount + ${gotFloor:-0})) -gt "$paid" ]; then
    mismatched=$((mismatched + 1))
    fail_note "$gotCount floors stand and ${gotFloor:-0} are held, but the store paid for $paid"
    cp -a "$data" "$WORK/mismatch$kills" 2>/dev/null
    new_folder
    continue
  fi
  if [ "$ok" = 0 ]; then
    lost=$((lost + 1))
    cp -a "$data" "$WORK/lost$kills" 2>/dev/null
    new_folder
    continue
  fi
  baseMetal="$gotMetal" baseCount="$gotCount" baseList="$gotList"
done
rm -rf "$data.check"

[ "$TORN" = 1 ] && echo "crash_harness: with torn writes (the harness must catch them):"
echo "crash_harness: runs $runs, kills $kills (in the middle of a write $midwrite), sessions with a completed" \
  "save $saves_seen, data folders $folders, damaged files $damaged, lost saves $lost, mismatches $mismatched" \
  "(seed $SEED)"
if [ "$TORN" = 1 ]; then
  [ $((damaged + lost)) -gt 0 ] && exit 0
  echo "crash_harness: torn writes went unnoticed" >&2
  exit 1
fi
if [ "$damaged" -ne 0 ] || [ "$lost" -ne 0 ] || [ "$mismatched" -ne 0 ]; then
  [ "$KEEP" = 1 ] || { KEEP=1; echo "crash_harness: the failing folders are kept in $WORK" >&2; }
  exit 1
fi
exit 0
