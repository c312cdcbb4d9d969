// Bytes in, bytes out: the program's own replies on its standard output, compared exactly.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { RawServer } from './helpers.mjs';

const PING = '{"jsonrpc":"2.0","id":"p","method":"ping"}';
const PONG = '{"id":"p","jsonrpc":"2.0","result":{}}\n';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

test('the protocol conversation, byte for byte', async (t) => {
  const s = new RawServer();
  t.after(() => s.stop());

  await t.test('initialize reply is exact', async () => {
    assert.equal(await s.ask('{"jsonrpc":"2.0","id":1,"method":"initialize"}'),
      '{"id":1,"jsonrpc":"2.0","result":{"capabilities":{"tools":{}},"protocolVersion":"2024-11-05",' +
      '"serverInfo":{"name":"quivertane","version":"0.6"}}}\n');
    assert.equal(await s.ask('{"jsonrpc":"2.0","id":2,"method":"initialize","params":{"protocolVersion":""}}'),
      '{"id":2,"jsonrpc":"2.0","result":{"capabilities":{"tools":{}},"protocolVersion":"",' +
      '"serverInfo":{"name":"quivertane","version":"0.6"}}}\n');
  });

  await t.test('ping and unknown methods', async () => {
    assert.equal(await s.ask(PING), PONG);
    assert.equal(await s.ask('{"jsonrpc":"2.0","id":3,"method":"prompts/list"}'),
      '{"error":{"code":-32601,"message":"method not found: prompts/list"},"id":3,"jsonrpc":"2.0"}\n');
    assert.equal(await s.ask('{"jsonrpc":"2.0","id":4}'),
      '{"error":{"code":-32601,"message":"method not found: "},"id":4,"jsonrpc":"2.0"}\n');
  });

  await t.test('silence for notifications, blank lines, bad JSON and batches, shown by the next reply', async () => {
    const silent = [
      '{"jsonrpc":"2.0","method":"notifications/initialized"}', '', '   \t ', '\u00a0', '\u3000',
      'not json', '{"id":5,', '[{"jsonrpc":"2.0","id":6,"method":"ping"}]', '7', 'null',
      '{"id":8,"method":"ping"}{"id":9,"method":"ping"}', '\u00a0{"id":10,"method":"ping"}',
      '\ufeff{"id":11,"method":"ping"}', '{"jsonrpc":"2.0","result":{}}',
    ];
    for (const line of silent) {
      s.send(line + '\n');
      assert.equal(await s.ask(PING), PONG, JSON.stringify(line));
    }
    assert.equal(await s.ask(' \t' + PING + '\t '), PONG);
    s.send(PING + '\r\n');
    assert.equal(await s.line(), PONG);
  });

  await t.test('ids come back in the written form', async () => {
    const cases = [['null', 'null'], ['"x\\u0041"', '"xA"'], ['{"b":1,"a":[true]}', '{"a":[true],"b":1}'],
      ['1.50', '1.5'], ['-3', '-3'], ['2e1', '20.0'], ['18446744073709551615', '18446744073709551615']];
    for (const [id, back] of cases) {
      assert.equal(await s.ask(`{"method":"ping","id":${id}}`), `{"id":${back},"jsonrpc":"2.0","result":{}}\n`);
    }
  });

  await t.test('nesting: 127 levels are read, 128 are dropped', async () => {
    const params = (depth) => '['.repeat(depth - 1) + ']'.repeat(depth - 1);
    assert.equal(await s.ask(`{"id":12,"method":"ping","params":${params(127)}}`),
      '{"id":12,"jsonrpc":"2.0","result":{}}\n');
    s.send(`{"id":13,"method":"ping","params":${params(128)}}\n`);
    assert.equal(await s.ask(PING), PONG);
  });

  await t.test('tools/call wraps the tool text, errors included', async () => {
    assert.equal(await s.ask('{"id":14,"method":"tools/call"}'),
      '{"id":14,"jsonrpc":"2.0","result":{"content":[{"text":"unknown tool \'\'","type":"text"}],"isError":true}}\n');
    assert.equal(await s.ask('{"id":15,"method":"tools/call","params":{"name":"set_tempo","arguments":{"bpm":100}}}'),
      '{"id":15,"jsonrpc":"2.0","result":{"content":[{"text":"{\\"bpm\\":100.0}","type":"text"}],"isError":false}}\n');
    assert.equal(await s.ask('{"id":16,"method":"tools/call","params":{"name":"undo"}}'),
      '{"id":16,"jsonrpc":"2.0","result":{"content":[{"text":"{\\"ok\\":true}","type":"text"}],"isError":false}}\n');
  });

  await t.test('tools/list is the golden catalogue', async () => {
    const line = await s.ask('{"id":17,"method":"tools/list"}');
    const { golden } = await import('./helpers.mjs');
    assert.equal(line, `{"id":17,"jsonrpc":"2.0","result":{"tools":${golden('mcp_tools_list.json').trimEnd()}}}\n`);
  });

  await t.test('standard output held nothing but those lines, and no carriage return', () => {
    assert.equal(s.out.length, 0);
    assert.ok(!s.stderr.includes('{"id"'), 'a reply went to standard error');
  });
});

test('replies never contain a carriage return, whatever the input', async (t) => {
  const s = new RawServer();
  t.after(() => s.stop());
  s.send('{"id":"a\\r\\nb","method":"x\\r"}\r\n');
  const line = await s.line();
  assert.equal(line, '{"error":{"code":-32601,"message":"method not found: x\\r"},"id":"a\\r\\nb","jsonrpc":"2.0"}\n');
  assert.ok(!line.includes('\r'));
});

test('the end of standard input ends the server, not the program', async (t) => {
  const s = new RawServer();
  t.after(() => s.stop());
  s.send(PING);  // the last line needs no "\n"
  s.child.stdin.end();
  assert.equal(await s.line(), PONG);
  await sleep(1500);
  assert.equal(s.exited, null, `the program ended: ${s.stderr}`);
});

test('a line that is not UTF-8 ends the server for good; the window goes on', async (t) => {
  const s = new RawServer();
  t.after(() => s.stop());
  assert.equal(await s.ask(PING), PONG);
  s.send(Buffer.from([0x7b, 0xff, 0x7d, 0x0a]));
  s.send(PING + '\n');
  await sleep(1500);
  assert.equal(s.out.length, 0, 'a line after the bad one was answered');
  assert.equal(s.exited, null, `the program ended: ${s.stderr}`);
});

// The program's resident memory, in kB.
function residentKb(pid) {
  return Number(readFileSync(`/proc/${pid}/status`, 'utf8').match(/VmRSS:\s+(\d+)/)[1]);
}

// The resident memory once the window's first frames have settled (it grows for a second or so).
async function settledKb(pid) {
  let last = residentKb(pid);
  for (let i = 0; i < 40; ++i) {
    await sleep(500);
    const now = residentKb(pid);
    if (Math.abs(now - last) < 1024) return now;
    last = now;
  }
  return last;
}

test('a 100 MB line is skipped without being kept, and the next request is answered', async (t) => {
  const s = new RawServer();
  t.after(() => s.stop());
  assert.equal(await s.ask(PING), PONG);
  const start = await settledKb(s.child.pid);
  const mb = Buffer.alloc(1 << 20, 'x');
  for (let i = 0; i < 100; ++i) s.send(mb);
  s.send('\n');
  assert.equal(await s.ask(PING), PONG);
  const after = residentKb(s.child.pid);
  t.diagnostic(`resident memory: ${start} kB at the start, ${after} kB after the long line`);
  // Under AddressSanitizer freed memory is held back on purpose (its quarantine): no measure there.
  if (!process.env.QUIVERTANE_SANITIZED)
    assert.ok(after - start < 100 * 1024, `the program holds ${after - start} kB more than at its start`);
});

function windowIds() {
  try {
    return execFileSync('xdotool', ['search', '--name', '^Quivertane'], { encoding: 'utf8' }).split('\n').filter(Boolean);
  } catch { return []; }
}

// Without a display this one is skipped, except under CI, where a check that cannot run fails.
const noDisplay = !process.env.DISPLAY && process.env.CI !== 'true' && 'no display';
test('tool calls still run while the window is hidden', { skip: noDisplay }, async (t) => {
  const s = new RawServer();
  t.after(() => s.stop());
  assert.equal(await s.ask(PING), PONG);
  let ids = [];
  for (let i = 0; i < 50 && ids.length === 0; ++i) { ids = windowIds(); if (!ids.length) await sleep(100); }
  assert.ok(ids.length > 0, 'no program window found');
  for (const id of ids) execFileSync('xdotool', ['windowunmap', id]);
  await sleep(300);
  const t0 = Date.now();
  const line = await s.ask('{"id":20,"method":"tools/call","params":{"name":"set_tempo","arguments":{"bpm":90}}}');
  assert.equal(line, '{"id":20,"jsonrpc":"2.0","result":{"content":[{"text":"{\\"bpm\\":90.0}","type":"text"}],"isError":false}}\n');
  assert.ok(Date.now() - t0 < 5000, `a hidden window took ${Date.now() - t0} ms to answer`);
});
