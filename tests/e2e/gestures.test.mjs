// Pointer gestures in the real window while the official client watches: an edit that lands
// during a drag ends the drag, and a reorder let go outside the window moves nothing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { setTimeout as sleep } from 'node:timers/promises';
import { connectClient, toolJson } from './helpers.mjs';
import { windowId, xdo } from './window.mjs';

// The 1360 x 920 window with the demo song, on a larger screen with no window manager: the
// roll's grid starts at x 376 and its top row (key 68) at y 522, 15 px a row, 90 px a beat;
// the header cards start at x 308 and their rows at y 142, 112 px a row.
const GRID_LEFT = Number(process.env.ROLL_GRID_LEFT ?? 376);
const GRID_TOP = Number(process.env.ROLL_GRID_TOP ?? 522);
const beatX = (beat) => Math.round(GRID_LEFT + beat * 90);
const keyY = (key) => Math.round(GRID_TOP + (68 - key) * 15 + 7);
const CARD_BODY_X = 308 + 60;
const rowTop = (t) => 142 + t * 112;
const WINDOW = { width: 1360, height: 920 };

async function connect(t, name) {
  assert.ok(process.env.DISPLAY, 'needs the test display');
  const client = await connectClient(t, name);
  const call = (tool, args) => toolJson(client, tool, args);
  return { call, win: await windowId() };
}

// Moves with the button held in steps, so that every step is a frame of its own.
async function moveTo(win, from, to, steps = 4) {
  for (let i = 1; i <= steps; i++) {
    const x = Math.round(from.x + ((to.x - from.x) * i) / steps), y = Math.round(from.y + ((to.y - from.y) * i) / steps);
    xdo('mousemove', '--window', win, String(x), String(y));
    await sleep(120);
  }
}

test('a right-click during a note drag deletes that note and the drag moves no other', async (t) => {
  const { call, win } = await connect(t, 'quivertane-gestures-roll');
  const notes = () => call('get_notes', { track: 0, clip: 0 });
  const before = await notes();
  assert.equal(before.length, 12);
  assert.equal(before[2].key, 64);  // E4 from beat 0, under the pointer at beat 1

  const grab = { x: beatX(1), y: keyY(64) };
  xdo('mousemove', '--window', win, String(grab.x), String(grab.y));
  await sleep(300);
  xdo('mousedown', '1');
  await sleep(150);
  const held = { x: beatX(1.5), y: grab.y };
  await moveTo(win, grab, held);
  // Still holding the left button: a right-click on the dragged note.
  xdo('mousedown', '3');
  await sleep(150);
  xdo('mouseup', '3');
  await sleep(300);
  // The rest of the drag: up two rows and a beat on.
  await moveTo(win, held, { x: beatX(2.5), y: keyY(66) });
  xdo('mouseup', '1');

  const want = before.filter((_, i) => i !== 2);
  let after = await notes();
  for (let i = 0; i < 30 && after.length !== 11; i++) { await sleep(100); after = await notes(); }
  await sleep(300);
  after = await notes();
  assert.deepEqual(after, want);
});

test('a reorder let go right of the window or below it leaves the track order', async (t) => {
  const { call, win } = await connect(t, 'quivertane-gestures-reorder');
  const names = async () => (await call('get_project', {})).tracks.map((tr) => tr.name);
  const order = await names();
  assert.deepEqual(order, ['Grand Piano', 'Synth Bass', 'Reggaeton Kit']);

  const outside = [
    { what: 'right of the window', x: WINDOW.width + 90, y: rowTop(2) },
    { what: 'below the window', x: CARD_BODY_X, y: WINDOW.height + 40 },
  ];
  for (const out of outside) {
    const grab = { x: CARD_BODY_X, y: rowTop(0) + 55 };
    xdo('mousemove', '--window', win, String(grab.x), String(grab.y));
    await sleep(300);
    xdo('mousedown', '1');
    await sleep(150);
    const gap = { x: grab.x + 40, y: rowTop(2) };  // where a release inside would move it
    await moveTo(win, grab, gap);
    await moveTo(win, gap, out, 3);
    await sleep(200);
    xdo('mouseup', '1');
    await sleep(600);
    assert.deepEqual(await names(), order, out.what);
    xdo('mousemove', '--window', win, '700', '60');
    await sleep(400);  // not so soon that the next press makes a double click
  }
});
