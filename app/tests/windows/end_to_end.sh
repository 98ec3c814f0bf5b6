#!/usr/bin/env bash
# The Windows program under Wine, driven from this side: started with VNK_SHELL=http it prints
# its address; it answers get_settings, and pack_info for the pack it was started on, the
# game's install found through the registry; exit_app ends it with code 0. Prints the
# program's size and the time from its start to its address.
# Usage: end_to_end.sh <vantora.exe> <fixture writer .exe> <scratch folder>
set -euo pipefail
exe=$1 fixture=$2 work=$3
wine_run=$(dirname "$0")/../../../scripts/wine-run
game_key='HKLM\SOFTWARE\EA Sports\EA SPORTS FC 26'
windows_path() { local p=${1//\//\\}; echo "Z:$p"; }
fail() {
  echo "FAILED: $*" >&2
  echo "--- program output:" >&2
  cat "$work/out.txt" "$work/err.txt" >&2 2>/dev/null || true
  exit 1
}

rm -rf "$work"
mkdir -p "$work/local"
"$wine_run" "$fixture" "$(windows_path "$work")"
[ -f "$work/game/FC26.exe" ] || fail "no fixture written"
"$wine_run" reg add "$game_key" /v "Install Dir" /d "$(windows_path "$work/game")" /f /reg:64 >/dev/null
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  "$wine_run" reg delete "$game_key" /f /reg:64 >/dev/null 2>&1 || true
}
trap cleanup EXIT

started=$(date +%s%N)
VNK_SHELL=http VNK_PACK="$(windows_path "$work/pack")" LOCALAPPDATA="$(windows_path "$work/local")" \
  "$wine_run" "$exe" >"$work/out.txt" 2>"$work/err.txt" &
pid=$!
address=
for _ in $(seq 600); do
  address=$(grep -m1 -a '^http://127\.0\.0\.1:' "$work/out.txt" || true)
  [ -n "$address" ] && break
  kill -0 "$pid" 2>/dev/null || fail "the program ended before printing its address"
  sleep 0.05
done
[ -n "$address" ] || fail "no address within 30 s"
ready=$(date +%s%N)
address=${address%$'\r'}
port=${address#http://127.0.0.1:}
port=${port%%/*}
token=${address##*#token=}

call() {
  curl -sS --max-time 60 -X POST -H "X-Vantora-Token: $token" -H "Content-Type: application/json" \
    --data "${2:-{\}}" "http://127.0.0.1:$port/ipc/$1"
}
check() {  # check <what> <JSON answer> <python expression over `a`>
  python3 -c 'import json,sys; a=json.loads(sys.argv[1]); sys.exit(0 if eval(sys.argv[2]) else 1)' "$2" "$3" ||
    fail "$1: $2"
}

settings=$(call get_settings) || fail "get_settings not answered"
check get_settings "$settings" 'isinstance(a, dict) and "overlay_key" in a'
info=$(call pack_info) || fail "pack_info not answered"
check pack_info "$info" 'a["found"] is True and a["game_version"] == "1.0.1407562.0" and a["pack"]["game"] == "FC26" and a["pack"]["root"].endswith("\\pack")'
call exit_app >/dev/null 2>&1 || true
code=0
wait "$pid" || code=$?
pid=
[ "$code" -eq 0 ] || fail "exit code $code after exit_app"

echo "vantora.exe: $(stat -c %s "$exe") bytes; its address $(( (ready - started) / 1000000 )) ms after the start under Wine"
