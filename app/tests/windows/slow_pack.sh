#!/usr/bin/env bash
# Writes a pack archive whose import takes a while, for the test that closes the window during
# an import: a pack folder with the Mod Manager and some thousands of small files, each one an
# entry the import writes and checks for a cancel on its own.
# Usage: slow_pack.sh <archive.rar> <number of files>
set -euo pipefail
out=$1 count=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/GoiThu/Main/mm" "$work/GoiThu/du_lieu"
printf 'mm' >"$work/GoiThu/Main/mm/FIFA Mod Manager.exe"
(cd "$work/GoiThu/du_lieu" && for i in $(seq -w 1 "$count"); do printf '%s' "$i" >"f$i.txt"; done)
rm -f "$out"
(cd "$work" && rar a -m0 -r -idq "$out.tmp" GoiThu >/dev/null)
mv "$out.tmp" "$out"
