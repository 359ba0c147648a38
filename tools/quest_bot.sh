#!/usr/bin/env bash
# The quest bot: plays the quest chain of a new game headless, through the same input a player has, and stops
# with a failure when a quest cannot be met.
#
#   tools/quest_bot.sh [--game PATH] [--seed N] [--data-dir DIR] [--stretches N] [--to-quest Q] [--keep]
#
# The chain is played in stretches, tools/questbot/NN_*.txt in order, each a separate run of the game on one data
# folder: a stretch starts where a restarted game puts the player and ends by quitting, so the next stretch
# continues the saved game as a player who comes back would. --stretches N plays only the first N (CI plays the
# first). After each stretch it prints the quest reached and the game time played; exit 0 only when every
# stretch played ran to its end. --to-quest Q plays until quest Q is reached (the claims before it done) and
# passes there, whatever comes after it in that stretch (CI plays the chain that far).
set -uo pipefail
TB_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
GAME="$TB_ROOT/build/tideborne"
SEED=7
DATA=""
STRETCHES=99
TO_QUEST=""
KEEP=0
while [ $# -gt 0 ]; do
  case "$1" in
    --game) GAME="$2"; shift 2 ;;
    --seed) SEED="$2"; shift 2 ;;
    --data-dir) DATA="$2"; shift 2 ;;
    --stretches) STRETCHES="$2"; shift 2 ;;
    --to-quest) TO_QUEST="$2"; shift 2 ;;
    --keep) KEEP=1; shift ;;
    *) echo "usage: tools/quest_bot.sh [--game PATH] [--seed N] [--data-dir DIR] [--stretches N] [--to-quest Q] [--keep]" >&2
       exit 2 ;;
  esac
done
[ -x "$GAME" ] || { echo "questbot: no game at $GAME (build it, or give --game)" >&2; exit 2; }
WORK="$(mktemp -d /tmp/tb-questbot.XXXXXX)"
if [ -z "$DATA" ]; then
  DATA="$WORK/data"
fi
if [ "$KEEP" = 1 ]; then echo "questbot: work folder $WORK, data $DATA"; else trap 'rm -rf "$WORK"' EXIT; fi
mkdir -p "$DATA"
total_game=0
total_real=0
n=0
for stretch in "$TB_ROOT"/tools/questbot/[0-9][0-9]_*.txt; do
  [ -e "$stretch" ] || { echo "questbot: no stretches in tools/questbot" >&2; exit 2; }
  n=$((n + 1))
  [ "$n" -le "$STRETCHES" ] || break
  name="$(basename "$stretch" .txt)"
  start=$(date +%s.%N)
  "$GAME" --headless --seed "$SEED" --device-id questbot --data-dir "$DATA" --script "$stretch" \
    >"$WORK/$name.out" 2>"$WORK/$name.err"
  status=$?
  real=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
  # A stretch ends with "dump time": the frames it played, 1/30 s of game time each, headless.
  frames=$(awk '/^time frames / { f = $3 } END { print f + 0 }' "$WORK/$name.out")
  # A stretch that failed says how far it got on stderr instead.
  if [ "$frames" = 0 ]; then
    frames=$(sed -n 's/.*(game time \([0-9.]*\) s).*/\1/p' "$WORK/$name.err" | tail -1 |
      awk '{ printf "%.0f", $1 * 30 }')
    frames=${frames:-0}
  fi
  quest=$(awk '/^quest [0-9]+ of / { q = $2; p = $6 } END { if (q == "") print "unknown"; else print q " progress " p }' \
    "$WORK/$name.out")
  game=$(awk -v f="$frames" 'BEGIN { printf "%.0f", f / 30 }')
  total_game=$((total_game + game))
  total_real=$(awk -v a="$total_real" -v b="$real" 'BEGIN { printf "%.1f", a + b }')
  grep '^questbot reached' "$WORK/$name.out" | sed "s/^/  $name: /"
  echo "questbot $name: quest $quest, game time ${game} s, real time ${real} s, exit $status"
  if [ -n "$TO_QUEST" ] && grep -q "^questbot reached quest $TO_QUEST\$" "$WORK/$name.out"; then
    echo "questbot reached quest $TO_QUEST, the goal of this run"
    [ "$status" -eq 0 ] || echo "questbot $name: after the goal it stopped: $(tail -1 "$WORK/$name.err")"
    exit 0
  fi
  if [ "$status" -ne 0 ] || grep -qiE '(^|[^a-z])(error|assert)' "$WORK/$name.err"; then
    echo "questbot $name FAILED:" >&2
    tail -5 "$WORK/$name.err" >&2
    tail -15 "$WORK/$name.out" | sed 's/^/  | /' >&2
    [ "$KEEP" = 1 ] || echo "questbot: (--keep keeps the output)" >&2
    exit 1
  fi
done
if [ -n "$TO_QUEST" ]; then
  echo "questbot: quest $TO_QUEST was never reached" >&2
  exit 1
fi
echo "questbot done: $((n > STRETCHES ? STRETCHES : n)) stretch(es), game time ${total_game} s, real time ${total_real} s"
