// The program's window on the test display, for the tests that drive it with the pointer.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { setTimeout as sleep } from 'node:timers/promises';

export const xdo = (...args) => execFileSync('xdotool', args).toString().trim();

export async function windowId() {
  for (let i = 0; i < 150; i++) {
    try {
      const id = xdo('search', '--name', '^Quivertane$').split('\n')[0];
      if (id) return id;
    } catch { /* not mapped yet */ }
    await sleep(100);
  }
  throw new Error('no Quivertane window');
}

// A click of the primary button held for a moment, so that a busy program sees the press in
// one frame and the release in a later one.
export async function click() {
  xdo('mousedown', '1');
  await sleep(60);
  xdo('mouseup', '1');
}

// "r,g,b" of one pixel of a fresh screenshot of the window.
export function pixel(win, px, py) {
  const out = execFileSync('import', ['-window', win, '-crop', `1x1+${px}+${py}`, '-depth', '8', 'txt:-']).toString();
  const m = out.match(/\((\d+),(\d+),(\d+)/);
  assert.ok(m, `no pixel in ${out}`);
  return [Number(m[1]), Number(m[2]), Number(m[3])];
}
const near = (got, want) => got.every((v, i) => Math.abs(v - want[i]) <= 3);
export function assertNear(got, want, what) {
  assert.ok(near(got, want), `${what}: ${got} is not ${want}`);
}
// Waits up to five seconds for one pixel to show `want`: a busy machine may draw late.
export async function expectPixel(win, px, py, want, what) {
  let got = pixel(win, px, py);
  for (let i = 0; i < 50 && !near(got, want); i++) { await sleep(100); got = pixel(win, px, py); }
  assertNear(got, want, what);
}
