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

// "r,g,b" of one pixel of a fresh screenshot of the window.
export function pixel(win, px, py) {
  const out = execFileSync('import', ['-window', win, '-crop', `1x1+${px}+${py}`, '-depth', '8', 'txt:-']).toString();
  const m = out.match(/\((\d+),(\d+),(\d+)/);
  assert.ok(m, `no pixel in ${out}`);
  return [Number(m[1]), Number(m[2]), Number(m[3])];
}
export function assertNear(got, want, what) {
  assert.ok(got.every((v, i) => Math.abs(v - want[i]) <= 3), `${what}: ${got} is not ${want}`);
}
