#!/usr/bin/env bash
# The Windows program under Wine, driven from this side, with the names users have: the
# Windows user "Đội Hình Mùa Giải" (so the profile and app-data folders carry letters outside
# the ANSI code page), a pack folder and pack code in Vietnamese, an archive and its folder in
# Vietnamese. Started with VNK_SHELL=http it prints its address; it answers get_settings, and
# pack_info for the pack it was started on (the game's install found through the registry);
# its registry lands in the user's own app-data folder; the pack removed from the list stays
# removed after a restart; the game's settings folder below that user's app-data folder holds a
# career save named and titled in Vietnamese, which list_saves lists and analyze_save reads; a
# Live Editor copy in "C:\Công Cụ\Live Editor", set as the Live Editor folder, is listed by
# list_live_editors; an archive with a Vietnamese name is imported into a Vietnamese
# folder; exit_app ends it with code 0. Prints the program's size and the time from its start
# to its address.
#
# Wine builds the user's name and folders (USERNAME, USERPROFILE, LOCALAPPDATA) from its prefix
# and the Unix user name, not from the environment a program is started with, so the test runs
# in a prefix of its own made once under that user name (beside the suite's prefix), with its
# own Wine server, shut down at the end.
# Usage: end_to_end.sh <vantora.exe> <fixture writer .exe> <scratch folder> <application identifier>
set -euo pipefail
exe=$1 fixture=$2 work=$3 identifier=$4
wine_run=$(dirname "$0")/../../../scripts/wine-run
wineserver=/usr/lib/wine/wineserver64
[ -x "$wineserver" ] || wineserver=$(command -v wineserver64 || command -v wineserver)
game_key='HKLM\SOFTWARE\EA Sports\EA SPORTS FC 26'
user="Đội Hình Mùa Giải"
export LC_ALL=C.UTF-8 USER="$user"
export WINEPREFIX="${WINEPREFIX:?}-nguoi-dung"
windows_path() { local p=${1//\//\\}; echo "Z:$p"; }
fail() {
  echo "FAILED: $*" >&2
  echo "--- program output:" >&2
  cat "$work/out.txt" "$work/err.txt" >&2 2>/dev/null || true
  exit 1
}

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  rm -rf "$WINEPREFIX"
  timeout 240 "$wine_run" wineboot --init
  timeout 60 "$wineserver" -w
  # The user's shell folders are the prefix's own, never links into this machine's home.
  for f in "$WINEPREFIX/drive_c/users/$user"/*; do
    if [ -L "$f" ]; then rm "$f" && mkdir "$f"; fi
  done
fi
profile="$WINEPREFIX/drive_c/users/$user"
app_data="$profile/AppData/Local/$identifier"
[ -d "$profile/AppData/Local" ] || fail "the prefix has no profile folder for $user"

game_settings="$profile/AppData/Local/EA SPORTS FC 26/settings"
le_dir="$WINEPREFIX/drive_c/Công Cụ/Live Editor"
rm -rf "$work" "$app_data" "$game_settings" "$WINEPREFIX/drive_c/Công Cụ"
mkdir -p "$work"
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  timeout 30 "$wineserver" -k 2>/dev/null || true
}
trap cleanup EXIT
"$wine_run" "$fixture" "$(windows_path "$work")" "$(windows_path "$game_settings")" 'C:\Công Cụ\Live Editor'
pack_dir="$work/Đội Hình Mùa Giải"
[ -f "$work/game/FC26.exe" ] && [ -f "$game_settings/CmMgrCĐộiHình20261201" ] && [ -d "$le_dir" ] && [ -d "$pack_dir/Main/mm/mod_cua_bo/ĐộiHình26" ] || fail "no fixture written"
"$wine_run" reg add "$game_key" /v "Install Dir" /d "$(windows_path "$work/game")" /f /reg:64 >/dev/null

# start [VNK_PACK value]: starts the program and waits for its address.
start() {
  : >"$work/out.txt"
  VNK_SHELL=http VNK_PACK="$1" "$wine_run" "$exe" >"$work/out.txt" 2>"$work/err.txt" &
  pid=$!
  address=
  for _ in $(seq 600); do
    address=$(grep -m1 -a '^http://127\.0\.0\.1:' "$work/out.txt" || true)
    [ -n "$address" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the program ended before printing its address"
    sleep 0.05
  done
  [ -n "$address" ] || fail "no address within 30 s"
  address=${address%$'\r'}
  port=${address#http://127.0.0.1:}
  port=${port%%/*}
  token=${address##*#token=}
}
call() {
  curl -sS --max-time 120 -X POST -H "X-Vantora-Token: $token" -H "Content-Type: application/json; charset=utf-8" \
    --data "${2:-{\}}" "http://127.0.0.1:$port/ipc/$1"
}
check() {  # check <what> <JSON answer> <python expression over `a`>
  python3 -c 'import json,sys; a=json.loads(sys.argv[1]); sys.exit(0 if eval(sys.argv[2]) else 1)' "$2" "$3" ||
    fail "$1: $2"
}
json_text() { python3 -c 'import json,sys; print(json.dumps(sys.argv[1], ensure_ascii=False))' "$1"; }
stop() {
  call exit_app >/dev/null 2>&1 || true
  local code=0
  wait "$pid" || code=$?
  pid=
  [ "$code" -eq 0 ] || fail "exit code $code after exit_app"
}

pack_root=$(windows_path "$pack_dir")
started=$(date +%s%N)
start "$pack_root"
ready=$(date +%s%N)
settings=$(call get_settings) || fail "get_settings not answered"
check get_settings "$settings" 'isinstance(a, dict) and "overlay_key" in a'
info=$(call pack_info) || fail "pack_info not answered"
check pack_info "$info" 'a["found"] is True and a["game_version"] == "1.0.1407562.0" and a["pack"]["game"] == "FC26" and a["pack"]["root"].endswith("\\Đội Hình Mùa Giải") and a["pack"]["pack_id"] == "ĐộiHình26" and a["pack"]["bundled"] is True'
# The program's files are in the user's own app-data folder, the pack under its own name.
[ -f "$app_data/packs.json" ] || fail "no packs.json in $app_data"
check packs.json "$(cat "$app_data/packs.json")" 'len(a["packs"]) == 1 and a["packs"][0].endswith("\\Đội Hình Mùa Giải") and a["current"] == a["packs"][0]'
packs=$(call list_packs) || fail "list_packs not answered"
check "list_packs before the removal" "$packs" 'len(a) == 1 and a[0]["root"].endswith("\\Đội Hình Mùa Giải") and a[0]["current"] is True'
# The career save in the user's own settings folder, under its Vietnamese name and title.
saves=$(call list_saves) || fail "list_saves not answered"
check list_saves "$saves" 'len(a) == 1 and a[0]["file_name"] == "CmMgrCĐộiHình20261201" and a[0]["title"] == "Sự nghiệp Đội Hình Mùa Giải" and a[0]["path"].endswith("\\Đội Hình Mùa Giải\\AppData\\Local\\EA SPORTS FC 26\\settings\\CmMgrCĐộiHình20261201")'
save_path=$(python3 -c 'import json,sys; print(json.dumps(json.loads(sys.argv[1])[0]["path"], ensure_ascii=False))' "$saves")
analysis=$(call analyze_save "{\"path\": $save_path}") || fail "analyze_save not answered"
check analyze_save "$analysis" 'isinstance(a, dict) and "error" not in a and len(a["awards"]) > 0'
# Live Editor in a folder with Vietnamese letters, set as the program's Live Editor folder.
settings=$(python3 -c 'import json,sys; a=json.loads(sys.argv[1]); a["le_custom_dir"]=sys.argv[2]; print(json.dumps({"settings": a}, ensure_ascii=False))' "$settings" 'C:\Công Cụ\Live Editor')
stored=$(call set_settings "$settings") || fail "set_settings not answered"
check set_settings "$stored" 'a["le_custom_dir"] == "C:\\Công Cụ\\Live Editor"'
editors=$(call list_live_editors) || fail "list_live_editors not answered"
check list_live_editors "$editors" 'any(e is not None and e["dir"].lower() == "c:\\công cụ\\live editor" and e["source"] == "custom" and e["chosen"] for e in a)'
listed_root=$(python3 -c 'import json,sys; print(json.dumps(json.loads(sys.argv[1])[0]["root"], ensure_ascii=False))' "$packs")
removed=$(call remove_pack "{\"root\": $listed_root}") || fail "remove_pack not answered"
check "remove_pack" "$removed" 'a == []'
stop

# Started again with no pack named: the removed pack stays off the list.
start ""
packs=$(call list_packs) || fail "list_packs not answered"
check "list_packs after the restart" "$packs" 'a == []'
check packs.json "$(cat "$app_data/packs.json")" 'a["packs"] == [] and len(a["hidden"]) == 1 and a["current"] is None'

# An archive with a Vietnamese name, in a Vietnamese folder, imported into another.
downloads="$work/Tải về Đội Hình"
mkdir -p "$downloads" "$work/nguon" "$work/Bộ Mod Mùa Giải"
cp -r "$pack_dir" "$work/nguon/Đội Hình Mùa Giải v2"
(cd "$work/nguon" && rar a -r -idq "$downloads/Đội Hình Mùa Giải v2.rar" "Đội Hình Mùa Giải v2") || fail "rar"
archive=$(windows_path "$downloads/Đội Hình Mùa Giải v2.rar")
report=$(call inspect_rar "{\"path\": $(json_text "$archive")}") || fail "inspect_rar not answered"
check inspect_rar "$report" 'isinstance(a, dict)'
dest=$(windows_path "$work/Bộ Mod Mùa Giải")
result=$(call import_rar "{\"path\": $(json_text "$archive"), \"destParent\": $(json_text "$dest")}") || fail "import_rar not answered"
check import_rar "$result" 'isinstance(a, dict)'
[ -f "$work/Bộ Mod Mùa Giải/Đội Hình Mùa Giải v2/Main/mm/FIFA Mod Manager.exe" ] ||
  fail "the import did not land in the Vietnamese folder: $result $(ls -R "$work/Bộ Mod Mùa Giải" | head -20)"
stop

echo "vantora.exe: $(stat -c %s "$exe") bytes; its address $(( (ready - started) / 1000000 )) ms after the start under Wine"
