#!/usr/bin/env bash
# Installs a built tree into a fresh prefix and plays the installed game headless from another folder: it must
# read the installed data (a damaged installed config stops it, naming the installed file), start and quit
# cleanly, and the launcher and its icon must sit where desktops look.
#   tests/tools/install_test.sh BUILD_DIR
set -euo pipefail
BUILD="${1:?usage: install_test.sh BUILD_DIR}"
work="$(mktemp -d /tmp/tb-install.XXXXXX)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install "$BUILD" --prefix "$prefix" >"$work/install.log"
fail() { echo "install_test: $*" >&2; exit 1; }

[ -x "$prefix/bin/tideborne" ] || fail "no bin/tideborne"
[ -f "$prefix/share/tideborne/assets/config.json" ] || fail "no assets in share/tideborne/assets"
[ ! -e "$prefix/share/tideborne/assets/desktop" ] || fail "the launcher's files were installed as game data"
desktop="$prefix/share/applications/tideborne.desktop"
[ -f "$desktop" ] || fail "no launcher in share/applications"
grep -qx "Exec=tideborne" "$desktop" || fail "the launcher does not start tideborne"
icon="$prefix/share/icons/hicolor/256x256/apps/tideborne.png"
[ -f "$icon" ] || fail "no icon in share/icons/hicolor/256x256/apps"
[ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "the icon is not a PNG"
# 256 x 256, as its folder says: the PNG header's width and height.
[ "$(dd if="$icon" bs=1 skip=16 count=8 2>/dev/null | od -An -tx1 | tr -d ' \n')" = "0000010000000100" ] ||
  fail "the icon is not 256 x 256"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$desktop" || fail "the launcher does not validate"; fi

mkdir -p "$work/elsewhere"
cd "$work/elsewhere"
unset TIDEBORNE_ASSETS
printf 'frames 5\ndump prefs Hammer\ndump structures\nquit\n' >"$work/script.txt"
out="$("$prefix/bin/tideborne" --headless --seed 1 --device-id install-dev --data-dir "$work/data" \
  --script "$work/script.txt" 2>&1)" || fail "the installed game failed: $out"
grep -qx "prefs Hammer=1" <<<"$out" || fail "the installed game did not play: $out"
grep -qx "structures count 0" <<<"$out" || fail "the installed game has no structure list: $out"
[ -z "$(ls -A "$work/elsewhere")" ] || fail "the game wrote into the folder it was started from"

# The data it read is the installed copy, not the source tree the build came from.
echo '{' >"$prefix/share/tideborne/assets/config.json"
set +e
out="$("$prefix/bin/tideborne" --headless --frames 5 --data-dir "$work/data" 2>&1)"
status=$?
set -e
[ "$status" -ne 0 ] || fail "a damaged installed config.json went unnoticed: the game read other data"
grep -q "$prefix/share/tideborne/assets" <<<"$out" || grep -q "config.json" <<<"$out" ||
  fail "the failure does not name the installed data: $out"
echo "install_test: installed into $prefix and played from $work/elsewhere"
