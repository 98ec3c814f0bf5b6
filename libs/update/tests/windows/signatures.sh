#!/usr/bin/env bash
# Signs a small installer with the real minisign, for the signature tests of the Windows build
# (which cannot run it): two keys, signatures over the file's BLAKE2b hash and over the file
# itself, and the base64 of each key and signature file beside it, as the update settings and
# the feed carry them.
# Usage: signatures.sh <output folder>
set -euo pipefail
out=$1
rm -rf "$out"
mkdir -p "$out"
cd "$out"
seq 1 1200 >setup.exe
for key in key other; do minisign -G -W -p "$key.pub" -s "$key.key" >/dev/null; done
sign() { minisign -S -s "$1.key" -m setup.exe -x "$2.minisig" -t "$3" "${@:4}" >/dev/null; }
sign key prehashed "timestamp:1	version:0.2.0	file:setup.exe"
sign key legacy "version:0.2.0" -l
sign other other "version:0.2.0"
sign key noversion "timestamp:1"
for f in *.pub *.minisig; do base64 -w0 "$f" >"$f.b64"; done
