'use strict';
// The overlay's hint window in the desktop host under a virtual display: after the demo
// career event it is mapped at the top right of the screen, 400×64 at scale 1, above the
// main window, without taking the focus.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFile } = require('node:child_process');
const { PROGRAM, programEnv } = require('../lib/harness');

// Starts the program in the virtual display, waits for the hint window and reports what
// xdotool sees of it, as KEY=VALUE lines.
const PROBE = `
"$1" --thu-lop-phu >/dev/null 2>&1 &
pid=$!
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

test('the desktop host maps the hint at the top right without focus', { timeout: 200000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vnk-overlay-desktop-'));
  const script = path.join(dir, 'probe.sh');
  fs.writeFileSync(script, PROBE, { mode: 0o755 });
  const env = programEnv({
    VNK_SHELL: 'gtk',
    WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS: '1',
    UBSAN_OPTIONS: 'suppressions=' + path.join(__dirname, '..', 'ubsan.supp')
  });
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const out = await new Promise((resolve, reject) => {
    execFile('xvfb-run', ['-a', '-s', '-screen 0 1366x768x24', 'sh', script, PROGRAM], { env, timeout: 180000 },
      (err, stdout, stderr) => (err ? reject(new Error(err.message + '\n' + stderr)) : resolve(stdout)));
  });
  const seen = Object.fromEntries(out.split('\n').filter((l) => l.includes('=')).map((l) => l.split('=')));
  assert.deepEqual([seen.X, seen.Y, seen.WIDTH, seen.HEIGHT, seen.FOCUSED], ['942', '24', '400', '64', 'no'], out);
});
