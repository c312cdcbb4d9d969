// The official client against the real program: handshake, catalogue, reads, edits, errors,
// transport, and the round-trip latency of get_project.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { connectClient, golden } from './helpers.mjs';

const connect = (t) => connectClient(t, 'quivertane-e2e');

// The tool's text, and whether it was an error.
async function call(client, name, args = {}) {
  const r = await client.callTool({ name, arguments: args });
  assert.equal(r.content.length, 1);
  assert.equal(r.content[0].type, 'text');
  return { text: r.content[0].text, isError: r.isError };
}
async function ok(client, name, args) {
  const r = await call(client, name, args);
  assert.equal(r.isError, false, `${name}: ${r.text}`);
  return JSON.parse(r.text);
}
const projectText = async (client) => (await call(client, 'get_project')).text;

test('the official client drives the open song', async (t) => {
  const client = await connect(t);

  await t.test('handshake: server info and capabilities', async () => {
    assert.deepEqual(client.getServerVersion(), { name: 'quivertane', version: '0.6' });
    assert.deepEqual(client.getServerCapabilities(), { tools: {} });
    assert.deepEqual(await client.ping(), {});
  });

  await t.test('listTools equals the golden catalogue', async () => {
    const { tools } = await client.listTools();
    assert.deepEqual(tools, JSON.parse(golden('mcp_tools_list.json')));
  });

  await t.test('reads of the demo song', async () => {
    const p = await ok(client, 'get_project');
    assert.equal(p.bpm, 100);
    assert.equal(p.playing, false);
    assert.deepEqual(p.tracks.map((x) => [x.index, x.name, x.type]), [
      [0, 'Grand Piano', 'instrument: Grand Piano'],
      [1, 'Synth Bass', 'instrument: Synth Bass'],
      [2, 'Reggaeton Kit', 'instrument: Reggaeton Kit'],
    ]);
    assert.deepEqual(p.tracks.map((x) => x.clips.map((c) => [c.start, c.length])), [[[0, 16]], [[0, 16]], [[0, 16]]]);
    assert.equal(p.tracks[0].volume, 0.800000011920929);
    assert.equal(Object.keys(p.tracks[0].effects).length, 19);
    const instruments = await ok(client, 'list_instruments');
    assert.equal(instruments.length, 33);
    assert.deepEqual(instruments[0], { category: 'Keys', name: 'Grand Piano' });
    assert.deepEqual(instruments[32], { category: 'Drums & Percussion', name: 'Latin Percussion' });
    const notes = await ok(client, 'get_notes', { track: 1, clip: 0 });
    assert.equal(notes.length, 8);
    assert.deepEqual(Object.keys(notes[0]), ['key', 'length', 'start', 'velocity']);
  });

  await t.test('an edit chain, undone and redone', async () => {
    const first = await projectText(client);
    const chain = [
      ['set_tempo', { bpm: 128 }, { bpm: 128 }],
      ['add_track', { instrument: '808' }, { track: 3, instrument: '808 Kit' }],
      ['add_midi_clip', { track: 3, start: 4, name: 'Beat' }, { track: 3, clip: 0 }],
      ['add_notes', { track: 3, clip: 0, notes: [{ start: 0, length: 0.25, key: 36 }, { start: 5, length: 1, key: 38, velocity: 0.5 }] },
        { added: 2 }],
      ['split_clip', { track: 0, clip: 0, beat: 8.1 }, { left: 0, right: 1 }],
      ['set_effect', { track: 3, params: { 'reverb.on': true, 'reverb.mix': 0.4 } }, { ok: true }],
      ['delete_clip', { track: 1, clip: 0 }, { deleted: 0 }],
      ['delete_track', { track: 2 }, { deleted: 2 }],
    ];
    for (const [name, args, reply] of chain) assert.deepEqual(await ok(client, name, args), reply, name);
    const mixer = await ok(client, 'set_track', { track: 0, volume: 0.5, pan: 2, solo: true });
    assert.deepEqual([mixer.tracks[0].volume, mixer.tracks[0].pan, mixer.tracks[0].solo], [0.5, 1, true]);
    const last = await projectText(client);
    const p = JSON.parse(last);
    assert.equal(p.bpm, 128);
    assert.deepEqual(p.tracks.map((x) => x.name), ['Grand Piano', 'Synth Bass', '808 Kit']);
    assert.deepEqual(p.tracks[2].clips, [{ index: 0, length: 8, name: 'Beat', start: 4, type: 'midi (2 notes)' }]);
    assert.deepEqual(p.tracks[0].clips.map((c) => [c.start, c.length]), [[0, 8], [8, 8]]);
    assert.equal(p.tracks[2].effects['reverb.mix'], 0.4000000059604645);
    for (let i = 0; i <= chain.length; ++i) assert.deepEqual(await ok(client, 'undo'), { ok: true });
    assert.equal(await projectText(client), first);
    for (let i = 0; i <= chain.length; ++i) assert.deepEqual(await ok(client, 'redo'), { ok: true });
    assert.equal(await projectText(client), last);
    for (let i = 0; i <= chain.length; ++i) await ok(client, 'undo');
    assert.equal(await projectText(client), first);
  });

  await t.test('refused calls answer their error text and change nothing', async () => {
    const before = await projectText(client);
    const cases = [
      ['Get_project', {}, "unknown tool 'Get_project'"],
      ['get_notes', { track: 1.5, clip: 0 }, "missing integer argument 'track'"],
      ['get_notes', { track: '0', clip: 0 }, "missing integer argument 'track'"],
      ['get_notes', { track: 7, clip: 0 }, 'track 7 does not exist (there are 3 tracks)'],
      ['get_notes', { track: 0 }, "missing integer argument 'clip'"],
      ['delete_clip', { track: 0, clip: 4 }, 'clip 4 does not exist on track 0'],
      ['set_tempo', { bpm: '90' }, 'bpm required'],
      ['add_track', {}, 'instrument required'],
      ['add_track', { instrument: 'TUBA' }, "unknown instrument 'tuba', see list_instruments"],
      ['add_midi_clip', { track: 0, start: 1e12 }, 'clip must end by beat 10000 (the longest song the assistant may make)'],
      ['add_notes', { track: 0, clip: 0, notes: 'C E G' }, 'notes array required'],
      ['add_notes', { track: 0, clip: 0, notes: [{ start: 0, length: 1, key: 60 }, { start: 1, key: 64 }] }, 'note 1: length required'],
      ['add_notes', { track: 0, clip: 0, notes: [{ start: 0, length: 1 }] }, 'note 0: key required'],
      ['split_clip', { track: 0, clip: 0 }, 'beat required'],
      ['split_clip', { track: 0, clip: 0, beat: 16 }, 'the playhead is not inside the clip'],
      ['set_effect', { track: 0 }, 'params object required'],
      ['set_effect', { track: 0, params: { 'eq.low': 2, nope: 1 } }, "unknown effect parameter 'nope'"],
      ['set_effect', { track: 0, params: { 'comp.on': 'yes' } }, "'comp.on' must be a number or boolean"],
      ['transport', { action: 'Play' }, "unknown action 'Play'"],
    ];
    for (const [name, args, error] of cases) {
      assert.deepEqual(await call(client, name, args), { text: error, isError: true }, `${name} ${JSON.stringify(args)}`);
    }
    assert.equal(await projectText(client), before);
    assert.deepEqual(await ok(client, 'redo'), { ok: true });  // the refusals cleared no history
    assert.notEqual(await projectText(client), before);
    await ok(client, 'undo');
  });

  await t.test('round-trip latency of 200 get_project calls', async () => {
    const times = [];
    for (let i = 0; i < 200; ++i) {
      const t0 = process.hrtime.bigint();
      await client.callTool({ name: 'get_project', arguments: {} });
      times.push(Number(process.hrtime.bigint() - t0) / 1e6);
    }
    times.sort((a, b) => a - b);
    const median = (times[99] + times[100]) / 2;
    const p99 = times[Math.ceil(0.99 * times.length) - 1];
    const line = `get_project round trip over 200 calls: median ${median.toFixed(2)} ms, p99 ${p99.toFixed(2)} ms, max ${times[199].toFixed(2)} ms`;
    console.log(line);
    if (process.env.QUIVERTANE_TMP) writeFileSync(path.join(process.env.QUIVERTANE_TMP, 'mcp-latency.txt'), line + '\n');
    // Far above the target, far below the keep-alive's pace: only a lost wake-up fails this.
    assert.ok(median < 45, line);
  });
});

test('transport through the client', async (t) => {
  const client = await connect(t);
  assert.deepEqual(await ok(client, 'transport', { action: 'play' }), { ok: true });
  const playing = await ok(client, 'get_project');
  assert.equal(playing.playing, true);
  assert.deepEqual(await ok(client, 'transport', { action: 'pause' }), { ok: true });
  assert.equal((await ok(client, 'get_project')).playing, false);
  await ok(client, 'transport', { action: 'play' });
  await ok(client, 'transport', { action: 'stop' });
  const stopped = await ok(client, 'get_project');
  assert.equal(stopped.playing, false);
  assert.equal(stopped.position_beats, 0);
  assert.deepEqual(await ok(client, 'transport', { action: 'rewind' }), { ok: true });
});
