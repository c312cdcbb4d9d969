// The piano roll in the real window while the official client watches: a pen click made
// with the pointer is read back by get_notes, and the screen shows the note and its badge.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { setTimeout as sleep } from 'node:timers/promises';
import { connectClient, toolJson } from './helpers.mjs';
import { assertNear, pixel, windowId, xdo } from './window.mjs';

// The roll in the 1360 x 920 window with the demo song: its grid starts at x = GRID_LEFT,
// its top row (key TOP_KEY) at y = GRID_TOP, 15 px a row, 90 px a beat.
const GRID_LEFT = Number(process.env.ROLL_GRID_LEFT ?? 376);
const GRID_TOP = Number(process.env.ROLL_GRID_TOP ?? 522);
const TOP_KEY = 68;
const x = (beat) => GRID_LEFT + beat * 90;
const rowTop = (key) => GRID_TOP + (TOP_KEY - key) * 15;

test('a pen click in the roll is an edit the assistant reads back', async (t) => {
  assert.ok(process.env.DISPLAY, 'needs the test display');
  const client = await connectClient(t, 'quivertane-roll');
  const notes = () => toolJson(client, 'get_notes', { track: 0, clip: 0 });
  assert.equal((await notes()).length, 12);

  const win = await windowId();
  // No window manager on the test display: the keyboard follows the pointer into the window.
  xdo('mousemove', '--window', win, '680', '300');
  await sleep(300);
  xdo('key', 'p');  // the pen on
  await sleep(300);
  xdo('mousemove', '--window', win, String(Math.round(x(2.3))), String(Math.round(rowTop(66) + 7)));
  await sleep(300);
  xdo('click', '1');
  let after = [];
  for (let i = 0; i < 50 && after.length !== 13; i++) { await sleep(100); after = await notes(); }
  assert.equal(after.length, 13);
  assert.deepEqual(after[12], { key: 66, length: 0.5, start: 2.25, velocity: 0.800000011920929 });

  // Move the pointer away (no hover, no tooltip), then look.
  xdo('mousemove', '--window', win, String(Math.round(x(7))), String(Math.round(rowTop(58) + 7)));
  await sleep(500);
  // An unselected chord note (A3 at beat 0, velocity 0.7): the blue at alpha 211 on white.
  assertNear(pixel(win, Math.round(x(1.6)), Math.round(rowTop(57) + 7)), [44, 145, 255], 'note fill');
  // The new note is selected: its badge after its end (beat 2.75) shows the level bar,
  // the blue at alpha 90 on white, low on its left where the "V" does not reach.
  const bx = Math.ceil(x(2.75)) + 3, by = Math.floor(rowTop(66) + 11);
  assertNear(pixel(win, bx, by), [165, 208, 255], 'badge level bar');
});
