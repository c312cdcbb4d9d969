// The timeline's header cards in the real window while the official client watches: mute,
// volume and pan set with the pointer are read back by get_project, and the screen shows them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { setTimeout as sleep } from 'node:timers/promises';
import { connectClient, toolJson } from './helpers.mjs';
import { click, expectPixel, windowId, xdo } from './window.mjs';

// The 1360 x 920 window with the demo song: the header column starts at x 300, the rows at
// y 142, 112 px a row; a card starts 8 px into the column and 5 px into its row.
const CARD_LEFT = 308;
const cardTop = (t) => 142 + t * 112 + 5;
const cardBottom = (t) => 142 + t * 112 + 107;
const mute = (t) => ({ x: CARD_LEFT + 154, y: cardTop(t) + 17 });
const volumeAt = (t, f) => ({ x: CARD_LEFT + 20 + Math.round(f * 96), y: cardBottom(t) - 18 });
const panAt = (t, f) => ({ x: CARD_LEFT + 142 + Math.round(f * 76), y: cardBottom(t) - 18 });

test('mute, volume and pan set on a header card are what the assistant reads', async (t) => {
  assert.ok(process.env.DISPLAY, 'needs the test display');
  const client = await connectClient(t, 'quivertane-headers');
  const tracks = async () => (await toolJson(client, 'get_project')).tracks;
  // Waits until get_project shows what `ok` looks for, and returns the tracks.
  const until = async (ok, what) => {
    let got = await tracks();
    for (let i = 0; i < 50 && !ok(got); i++) { await sleep(100); got = await tracks(); }
    assert.ok(ok(got), `${what}: ${JSON.stringify(got.map(({ name, mute, volume, pan }) => ({ name, mute, volume, pan })))}`);
    return got;
  };
  const before = await tracks();
  assert.equal(before[1].mute, false);

  const win = await windowId();
  const at = (p) => { xdo('mousemove', '--window', win, String(p.x), String(p.y)); };
  const away = async () => { at({ x: 700, y: 60 }); await sleep(400); };  // no hover, no hover text
  await away();
  // The idle "M" toggle, at its left edge beside the letter.
  const m = mute(1);
  await expectPixel(win, m.x - 9, m.y, [235, 235, 240], 'idle mute toggle');

  at(m); await sleep(200); await click();
  await until((ts) => ts[1].mute === true, 'track 1 muted');
  at(volumeAt(0, 0.5)); await sleep(200); await click();
  await until((ts) => Math.abs(ts[0].volume - 0.625) < 1e-6, 'track 0 at volume 0.625');
  at(panAt(0, 0.25)); await sleep(200); await click();
  const after = await until((ts) => Math.abs(ts[0].pan + 0.5) < 1e-6, 'track 0 panned to -0.5');
  assert.equal(after[1].mute, true);
  assert.equal(after[0].mute, false);

  await away();
  await expectPixel(win, m.x - 9, m.y, [255, 149, 0], 'lit mute toggle');
  // The volume groove is filled in the track's blue up to the knob at 62.5 %.
  const v = volumeAt(0, 0.2);
  await expectPixel(win, v.x, v.y, [0, 122, 255], 'volume fill');
  const beyond = volumeAt(0, 0.9);
  await expectPixel(win, beyond.x, beyond.y, [229, 229, 234], 'volume groove past the knob');
});
