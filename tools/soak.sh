#!/usr/bin/env bash
# A long headless game played by a bot script, its memory sampled: it must not crash, print no error line, and
# its resident memory must grow by less than 5 % after the warm-up.
#
#   tools/soak.sh [--hours H] [--game PATH] [--sample SECONDS] [--keep]
#
# Defaults: 4 hours of game time, build/tideborne, a sample every 2 s of real time. Headless frames are 1/30 s of
# game time run as fast as the machine allows, so the 4 hours pass in a fraction of that.
#
# The bot, over and over (a round is about 75 s of game time): throws the hook and reels it in, eats a cooked
# shark steak, drinks a bottle of clear water and throws the empty bottle into the bin, crafts a floor in the
# crafting window and places it beside the raft through the building mode, breaks it again (the raft's damage
# command, as a bite would), pauses and resumes (which saves), and lets the sea run for a minute.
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
ROUND=75
ROUNDS=$((SECONDS_OF_PLAY / ROUND + 1))
{
  # Room in the hotbar: the plank-and-metal stacks go to the grid; the hook takes position 2, a floor 4 (a
  # structure piece keeps its position at a count of 0), food 5 and water 6; whatever the hook brings to 5, 6 and 7
  # (a barrel brings several things at once) goes to the bin each round, so that food and water always find room.
  cat <<'EOF'
frames 3
tap "Canvas/ButtonsPanel/InventoryButton"
frames 2
drag "Canvas/Hotbar/Slot 2" "Canvas/Panels/InventoryPanel/InventoryGrid/Cell 0"
frames 2
drag "Canvas/Hotbar/Slot 4" "Canvas/Panels/InventoryPanel/InventoryGrid/Cell 1"
frames 2
drag "Canvas/Hotbar/Slot 5" "Canvas/Panels/InventoryPanel/InventoryGrid/Cell 2"
frames 2
tap "Canvas/Panels/InventoryPanel/CloseInventory"
frames 2
tap "Canvas/Hotbar/Slot 0"
frames 2
tap "Canvas/Panels/CraftsPanel/HookCraft"
frames 2
tap "Canvas/Panels/CraftsPanel/TabRaftUp"
frames 2
craft Floor
frames 1
tap "Canvas/Panels/CraftsPanel/CloseCrafts"
frames 2
EOF
  for ((r = 0; r < ROUNDS; r++)); do
    # The shark gnaws a piece of the starting raft away every few minutes; left alone it eats the raft from under
    # the bot within the hour. A piece gone since the last round is built again where it stood.
    for tile in "-7 5" "-6 6" "-6 4" "-5 5"; do
      read -r x z <<<"$tile"
      cat <<EOF
if not output "dump raft" has "($x.0, 0.0, $z.0)"
  give Wood 4
  give Leaves 2
  tap "Canvas/Hotbar/Slot 0"
  frames 2
  tap "Canvas/Panels/CraftsPanel/TabRaftUp"
  frames 2
  craft Floor
  frames 1
  tap "Canvas/Panels/CraftsPanel/CloseCrafts"
  frames 2
  choose Floor
  frames 2
  look at $x.1 0 $z.1
  frames 3
  tap "Canvas/ButtonsPanel/BuildButton"
  frames 3
  if not output "dump raft" has "($x.0, 0.0, $z.0)"
    fail the raft piece at $x $z was not built again
  end
  echo rebuilt $x $z
end
EOF
    done
    cat <<'EOF'
tap BarrelNo if shown
frames 2
choose Hook
frames 2
look at -4 -0.5 12
frames 2
press HookButton
wait 1
release HookButton
wait 4
dump hook
press HookButton
wait 5
release HookButton
frames 2
tap "Canvas/ButtonsPanel/InventoryButton"
frames 2
drag "Canvas/Hotbar/Slot 5" "Canvas/Panels/InventoryPanel/Trash"
frames 2
drag "Canvas/Hotbar/Slot 6" "Canvas/Panels/InventoryPanel/Trash"
frames 2
drag "Canvas/Hotbar/Slot 7" "Canvas/Panels/InventoryPanel/Trash"
frames 2
tap "Canvas/Panels/InventoryPanel/CloseInventory"
frames 2
give SharkCooked 1
give WaterClear 1
frames 1
choose SharkCooked
frames 3
choose WaterClear
frames 3
tap "Canvas/ButtonsPanel/InventoryButton"
frames 2
drag "Canvas/Hotbar/Slot 5" "Canvas/Panels/InventoryPanel/Trash"
frames 2
drag "Canvas/Hotbar/Slot 6" "Canvas/Panels/InventoryPanel/Trash"
frames 2
tap "Canvas/Panels/InventoryPanel/CloseInventory"
frames 2
tap BarrelNo if shown
frames 2
give Wood 4
give Leaves 2
tap "Canvas/Hotbar/Slot 0"
frames 2
tap "Canvas/Panels/CraftsPanel/TabRaftUp"
frames 2
craft Floor
frames 1
tap "Canvas/Panels/CraftsPanel/CloseCrafts"
frames 2
tap "Canvas/Hotbar/Slot 4"
frames 2
look at -3.9 0 6.1
frames 3
tap "Canvas/ButtonsPanel/BuildButton"
frames 3
dump placed
damage -4 0 6 10000
wait 2
pause
frames 1
resume
wait 55
dump vitals
dump sky
EOF
  done
  echo "dump items"
  echo "quit"
} >"$WORK/bot.txt"

"$GAME" --headless --seed 42 --device-id soak-dev --data-dir "$WORK/data" --script "$WORK/bot.txt" \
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
casts="$(grep -c '^hook state Out' "$WORK/out.txt")"
floors="$(grep -c '^placed Floor -4 0 6 ' "$WORK/out.txt")"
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
  "hook out $casts times, floors placed $floors, game over $gameover times; last: $last_vitals"
if [ "$rounds" -lt "$ROUNDS" ]; then
  echo "soak: the bot played $rounds of $ROUNDS rounds" >&2
  fail=1
fi
if ! awk -v g="$growth" 'BEGIN { exit !(g < 5) }'; then
  echo "soak: memory grew by $growth % (limit 5 %)" >&2
  fail=1
fi
[ "$fail" = 0 ] || { [ "$KEEP" = 1 ] && echo "soak: its files are in $WORK" >&2; }
exit "$fail"
