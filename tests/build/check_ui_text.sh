#!/bin/sh
# The interface builds its nodes and puts every text in as text: no script of ui/ (nor a
# source file of the joined app.js in ui/app/) may hand markup to the page (innerHTML,
# outerHTML, insertAdjacentHTML, document.write).
set -u
ui="$1/ui"
if grep -nE '\b(innerHTML|outerHTML|insertAdjacentHTML)\b|document\.write(ln)?\s*\(' "$ui"/*.js "$ui"/app/*.js; then
  echo "markup inserted from a script of ui/ (above)" >&2
  exit 1
fi
exit 0
