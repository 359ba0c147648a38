#!/usr/bin/env bash
# A long headless game played by the quest bot, its memory sampled: it must not crash, print no error line, and
# its resident memory must grow by less than 5 % after the warm-up.
#
#   tools/soak.sh [--hours H] [--game PATH] [--sample SECONDS] [--keep]
#
# Defaults: 4 hours of game time, build/tideborne, a sample every 2 s of real time. Headless frames are 1/30 s of
# game time run as fast as the machine allows, so the 4 hours pass in a fraction of that.
#
# The bot is the quest bot, through the same input a player has and nothing handed over: its first stretch
# plays a new game to quest 7 (the raft grown, a purifier and a grill aboard), then one long run of the game
# plays its raft routines over and over for H hours: a barrel hooked from the deck, drinking and eating what the
# stations and the game's free offers give, the shark fended off, gnawed tiles built again, the haul put away,
# and a pause and resume (which saves) each round. The memory is sampled in that long run.
#
# Warm-up: the first 10 % of the samples (starting the game, painting icons, baking and caching the navigation
# mesh). Growth: the mean of the last 10 % of the samples over the mean of the 10 % after the warm-up.
set -uo pipefail
TB_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
HOURS=4
GAME="$TB_ROOT/build/tideborne"
SAMPLE=2
KEEP=0
while [ $# -gt 0 ]; do
  case "$1" in
    --hours) HOURS="$2"; shift 2 ;;
    --game) GAME="$2"; shift 2 ;;
    --sample) SAMPLE="$2"; shift 2 ;;
    --keep) KEEP=1; shift ;;
    *) echo "usage: tools/soak.sh [--hours H] [--game PATH] [--sample SECONDS] [--keep]" >&2; exit 2 ;;
  esac
done
[ -x "$GAME" ] || { echo "soak: no game at $GAME (build it, or give --game)" >&2; exit 2; }
WORK="$(mktemp -d /tmp/tb-soak.XXXXXX)"
[ "$KEEP" = 1 ] || trap 'rm -rf "$WORK"' EXIT

SECONDS_OF_PLAY="$(awk -v h="$HOURS" 'BEGIN { printf "%d", h * 3600 }')"
BOT="$TB_ROOT/tools/questbot"
if ! "$TB_ROOT/tools/quest_bot.sh" --game "$GAME" --stretches 1 --data-dir "$WORK/data" >"$WORK/start.txt" 2>&1; then
  echo "soak: the quest bot's first stretch failed:" >&2
  tail -5 "$WORK/start.txt" >&2
  exit 1
fi
cat >"$WORK/bot.txt" <<EOF
include "$BOT/lib/raft_ground.txt"
include "$BOT/lib/raft_tidy.txt"
include "$BOT/lib/raft_mend.txt"
include "$BOT/lib/raft_middle.txt"
until value "dump time" seconds >= $SECONDS_OF_PLAY
  include "$BOT/lib/soak_round.txt"
end
dump items
dump time
quit
EOF

"$GAME" --headless --seed 7 --device-id questbot --data-dir "$WORK/data" --script "$WORK/bot.txt" \
  >"$WORK/out.txt" 2>"$WORK/err.txt" &
pid=$!
start=$(date +%s)
: >"$WORK/rss.txt"
while kill -0 "$pid" 2>/dev/null; do
  rss="$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)"
  [ -n "$rss" ] && echo "$(( $(date +%s) - start )) $rss" >>"$WORK/rss.txt"
  sleep "$SAMPLE"
done
wait "$pid"
status=$?
elapsed=$(( $(date +%s) - start ))

fail=0
if [ "$status" -ne 0 ]; then
  echo "soak: the game ended with status $status" >&2
  tail -5 "$WORK/err.txt" >&2
  fail=1
fi
# Lines the game prints at every start about its own data are notices, not errors.
errors="$(grep -Eiv '^creatures: Prefabs/SharkBell has no clip player' "$WORK/err.txt" |
  grep -Ei 'error|fault|fail|could not|cannot|damaged|runtime|sanitizer|leak|abort' || true)"
if [ -n "$errors" ]; then
  echo "soak: error lines:" >&2
  head -10 <<<"$errors" >&2
  fail=1
fi
played="$(sed -n 's/^sky hour [^ ]* playtime \([^ ]*\) .*/\1/p' "$WORK/out.txt" | tail -1)"
rounds="$(grep -c '^vitals ' "$WORK/out.txt")"
last_vitals="$(grep '^vitals ' "$WORK/out.txt" | tail -1)"
gameover="$(grep -c 'game over' "$WORK/out.txt")"
# The run stays at quest 7, whose barrel count keeps rising past its ten.
barrels="$(sed -n 's/^prefs CV=\([0-9]*\).*/\1/p' "$WORK/out.txt" | tail -1)"
played_s="$(awk '/^time frames / { s = $5 } END { print s + 0 }' "$WORK/out.txt")"
read -r n warm late peak <<<"$(awk '
  { t[NR] = $1; r[NR] = $2 }
  END {
    n = NR; w = int(n / 10); if (w < 1) w = 1
    for (i = w + 1; i <= 2 * w && i <= n; i++) { a += r[i]; na++ }
    for (i = n - w + 1; i <= n; i++) { b += r[i]; nb++ }
    for (i = 1; i <= n; i++) if (r[i] > p) p = r[i]
    printf "%d %.0f %.0f %d\n", n, (na ? a / na : 0), (nb ? b / nb : 0), p
  }' "$WORK/rss.txt")"
growth="$(awk -v a="$warm" -v b="$late" 'BEGIN { if (a > 0) printf "%.2f", (b - a) * 100 / a; else print "nan" }')"
echo "soak: $HOURS h of game time asked, $rounds rounds played in $elapsed s (sky playtime $played);" \
  "$n RSS samples: after warm-up $warm kB, at the end $late kB, peak $peak kB, growth $growth %;" \
  "game time played $played_s s, barrels gathered ${barrels:-0}, game over $gameover times;" \
  "last: $last_vitals"
if ! awk -v p="$played_s" -v want="$SECONDS_OF_PLAY" 'BEGIN { exit !(p >= want) }'; then
  echo "soak: the bot played $played_s of $SECONDS_OF_PLAY s of game time" >&2
  fail=1
fi
if ! awk -v g="$growth" 'BEGIN { exit !(g < 5) }'; then
  echo "soak: memory grew by $growth % (limit 5 %)" >&2
  fail=1
fi
[ "$fail" = 0 ] || { [ "$KEEP" = 1 ] && echo "soak: its files are in $WORK" >&2; }
exit "$fail"
