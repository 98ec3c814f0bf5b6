'use strict';
// The overlay's windows in the desktop host under a virtual display. The hint: after the demo
// career event it is mapped at the top right of the screen, 400×64 at scale 1, above the
// main window, without taking the focus. With a game window running as "fc27.exe" (the
// overlay_game fixture), the overlay key opens the career panel over the whole screen and
// closes it again, and the panel's page closes it itself with Escape.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFile } = require('node:child_process');
const { ROOT, PROGRAM, programEnv } = require('../lib/harness');

const GAME = process.env.VNK_OVERLAY_GAME || path.join(ROOT, 'build', 'test', 'tests', 'support', 'overlay_game');

// The shell function that starts the program (its path first) in the probe's folder with the
// demo switch and waits for its main window; \`pid\` is the program's. Now and then the web
// toolkit does not get the virtual display at once and the program serves its pages over HTTP
// instead, or its window does not come: it is started once more, noted on a "#" line.
const START = `
cd "$(dirname "$0")" || exit 1
start_program() {
  for attempt in 1 2; do
    "$1" --thu-lop-phu >program.out 2>program.err &
    pid=$!
    n=450
    while [ $n -gt 0 ]; do
      xdotool search --onlyvisible --name '^Vantora$' >/dev/null 2>&1 && return 0
      grep -q '^http://' program.out 2>/dev/null && break
      sleep 0.1
      n=$((n - 1))
    done
    echo "# attempt $attempt: no main window$(grep -q '^http://' program.out && echo ', served over HTTP')"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  return 1
}
`;

// Starts the program in the virtual display, waits for the hint window and reports what
// xdotool sees of it, as KEY=VALUE lines.
const PROBE = START + `
start_program "$1" || echo MAIN=missing
w=
g=
for i in $(seq 1 900); do
  w=$(xdotool search --onlyvisible --name '^Vantora Overlay$' 2>/dev/null | head -n1)
  # The geometry is kept as it is seen: the hint hides itself again a while later.
  if [ -n "$w" ]; then g=$(xdotool getwindowgeometry --shell "$w" 2>/dev/null); fi
  if printf '%s\n' "$g" | grep -qx 'X=942'; then break; fi
  sleep 0.1
done
sleep 0.5
if [ -n "$w" ]; then
  printf '%s\n' "$g"
  echo "FOCUSED=$( [ "$(xdotool getwindowfocus 2>/dev/null)" = "$w" ] && echo yes || echo no )"
fi
kill -KILL "$pid" 2>/dev/null
exit 0
`;

// Runs `probe` with `args` under a virtual display of 1366×768, the program in its desktop
// host; resolves with the probe's standard output.
function runProbe(probe, args, extraEnv) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vnk-overlay-desktop-'));
  const script = path.join(dir, 'probe.sh');
  fs.writeFileSync(script, probe, { mode: 0o755 });
  const env = programEnv(Object.assign({
    VNK_SHELL: 'gtk',
    WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS: '1',
    UBSAN_OPTIONS: 'suppressions=' + path.join(__dirname, '..', 'ubsan.supp')
  }, extraEnv || {}));
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  return new Promise((resolve, reject) => {
    // Its own range of display numbers: xvfb-run -a started at the same moment as the one of
    // desktop.test.js could pick the same free number, and one would end the other's server.
    execFile('xvfb-run', ['-a', '-n', '140', '-s', '-screen 0 1366x768x24', 'sh', script, ...args], { env, timeout: 250000 },
      (err, stdout, stderr) => (err ? reject(new Error(err.message + '\n' + stdout + '\n' + stderr)) : resolve(stdout)));
  }).finally(() => fs.rmSync(dir, { recursive: true, force: true }));
}

test('the desktop host maps the hint at the top right without focus', { timeout: 270000 }, async () => {
  const out = await runProbe(PROBE, [PROGRAM]);
  const seen = Object.fromEntries(out.split('\n').filter((l) => l.includes('=')).map((l) => l.split('=')));
  assert.deepEqual([seen.X, seen.Y, seen.WIDTH, seen.HEIGHT, seen.FOCUSED], ['942', '24', '400', '64', 'no'], out);
});

// The game's window and the career panel: the program is started first; once its main window
// is up, the game fixture maps its window and takes the focus. The probe reports what it sees
// at each step as KEY=VALUE lines, and the host's command log after the panel's second showing
// as LOG= lines. Every wait is bounded; a step that times out reports what it saw last.
// The game gets the focus back when the page closes the panel: the close and the hiding run on
// the main thread in one go. After the key the hiding waits for the main thread, and on a
// loaded machine the watcher may hide the stuck panel first; with no window manager here
// nobody then takes the focus, so the focus is not looked at after the key.
const PANEL_PROBE = START + `
prog=$1; game=$2; log=$3
wait_for() { n=$(($1 * 10)); shift; while [ $n -gt 0 ]; do "$@" && return 0; sleep 0.1; n=$((n - 1)); done; return 1; }
visible() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1; }
geometry() { xdotool getwindowgeometry --shell "$1" 2>/dev/null | awk -F= '/^(X|Y|WIDTH|HEIGHT)=/ { printf "%s%s", s, $2; s = "," }'; }
focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
shown() { w=$(visible "$1"); [ -n "$w" ] && [ "$(geometry "$w")" = "$2" ]; }
hidden() { [ -z "$(visible "$1")" ]; }
logged() { tail -n +$(($1 + 1)) "$log" 2>/dev/null | grep -q "$2"; }
lines() { if [ -f "$log" ]; then wc -l < "$log"; else echo 0; fi; }
hint='^Vantora Overlay$'
panel='^Vantora – Thống kê Career Mode$'
finish() {
  if kill -0 "$pid" 2>/dev/null; then echo ALIVE=yes; else echo ALIVE=no; sed 's/^/ERR=/' program.err; fi
  kill -KILL "$pid" "$gpid" 2>/dev/null
  exit 0
}
gpid=
start_program "$prog" || { echo MAIN=missing; finish; }
"$game" > game.out 2>&1 &
gpid=$!
wait_for 10 grep -q ready game.out || { echo GAME=missing; finish; }
g=$(xdotool search --pid "$gpid" 2>/dev/null | head -n1)
wait_for 30 shown "$hint" 942,24,400,64
echo "HINT=$(geometry "$(visible "$hint")")"
echo "GAME_FOCUSED=$(focused "$g" && echo yes || echo no)"
xdotool key grave
wait_for 20 shown "$panel" 0,0,1366,768
p=$(visible "$panel")
echo "PANEL=$(geometry "$p")"
echo "PANEL_FOCUSED=$(wait_for 5 focused "$p" && echo yes || echo no)"
echo "PAGE=$(wait_for 30 logged 0 '^overlay-app	loaded	' && echo loaded || echo missing)"
xdotool key grave
echo "SECOND_PRESS=$(wait_for 10 hidden "$panel" && echo hidden || echo shown)"
mark=$(lines)
xdotool key grave
echo "THIRD_PRESS=$(wait_for 10 shown "$panel" 0,0,1366,768 && echo shown || echo hidden)"
echo "HEARD=$(wait_for 10 logged "$mark" '^overlay-app	get_settings	ok' && echo yes || echo no)"
echo "PANEL_FOCUSED_AGAIN=$(wait_for 5 focused "$p" && echo yes || echo no)"
xdotool key Escape
echo "ESCAPE=$(wait_for 10 hidden "$panel" && echo hidden || echo shown)"
echo "GAME_FOCUSED_LAST=$(wait_for 5 focused "$g" && echo yes || echo no)"
tail -n +$((mark + 1)) "$log" | sed 's/^/LOG=/'
finish
`;

test('the overlay key opens and closes the career panel over the game, which hears each showing', { timeout: 270000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vnk-overlay-game-'));
  // The game is found by its process name, as any process of that name would be.
  const game = path.join(dir, 'fc27.exe');
  fs.copyFileSync(GAME, game);
  fs.chmodSync(game, 0o755);
  const log = path.join(dir, 'commands.log');
  const out = await runProbe(PANEL_PROBE, [PROGRAM, game, log], { VNK_COMMAND_LOG: log })
    .finally(() => fs.rmSync(dir, { recursive: true, force: true }));
  const lines = out.split('\n');
  const seen = Object.fromEntries(lines.filter((l) => /^[A-Z_]+=/.test(l) && !/^(LOG|ERR)=/.test(l)).map((l) => l.split('=')));
  assert.deepEqual(seen, {
    HINT: '942,24,400,64',
    GAME_FOCUSED: 'yes',
    PANEL: '0,0,1366,768',
    PANEL_FOCUSED: 'yes',
    PAGE: 'loaded',
    SECOND_PRESS: 'hidden',
    THIRD_PRESS: 'shown',
    HEARD: 'yes',
    PANEL_FOCUSED_AGAIN: 'yes',
    ESCAPE: 'hidden',
    GAME_FOCUSED_LAST: 'yes',
    ALIVE: 'yes'
  }, out);
  // After the second showing: the page reloads its settings and saves on `ingame-shown`
  // without being loaded again, then asks to be closed.
  const log2 = lines.filter((l) => l.startsWith('LOG=')).map((l) => l.slice(4).split('\t'));
  const from = (label) => log2.filter((e) => e[0] === label).map((e) => e[1] + ' ' + e[2]);
  const panelCalls = from('overlay-app');
  assert.ok(panelCalls.includes('get_settings ok'), out);
  assert.ok(panelCalls.includes('list_saves ok'), out);
  assert.ok(!panelCalls.some((c) => c.startsWith('loaded ')), out);
  assert.equal(panelCalls[panelCalls.length - 1], 'overlay_close ok', out);
});
