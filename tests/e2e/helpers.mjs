// Shared by the wire and client tests: where the program is and how to start it.
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const ROOT = path.resolve(here, '../..');
export const PROGRAM = process.env.QUIVERTANE_BIN
  ?? path.join(process.env.QUIVERTANE_BUILD ?? path.join(ROOT, 'build-test'), 'quivertane');

// The variables the window, the sound server and the temp dirs need. The client's default
// environment keeps only HOME, PATH and a few more, so these are passed on explicitly.
const PASSED_ON = ['DISPLAY', 'HOME', 'XDG_RUNTIME_DIR', 'JACK_DEFAULT_SERVER', 'QUIVERTANE_JACK',
  'MESA_SHADER_CACHE_DISABLE', 'LIBGL_ALWAYS_SOFTWARE', 'XAUTHORITY', 'PATH'];
export function programEnv() {
  const env = {};
  for (const k of PASSED_ON) if (process.env[k] !== undefined) env[k] = process.env[k];
  return env;
}

export function golden(name) {
  return readFileSync(path.join(ROOT, 'tests', 'golden', name), 'utf8');
}

// The program with raw pipes: bytes in, bytes out, one reply line at a time.
export class RawServer {
  constructor(args = ['--mcp']) {
    this.child = spawn(PROGRAM, args, { env: programEnv(), stdio: ['pipe', 'pipe', 'pipe'] });
    this.out = Buffer.alloc(0);
    this.stderr = '';
    this.waiters = [];
    this.exited = null;
    this.child.stdout.on('data', (d) => { this.out = Buffer.concat([this.out, d]); this.wake(); });
    this.child.stderr.on('data', (d) => { this.stderr += d; });
    this.child.on('exit', (code, signal) => { this.exited = { code, signal }; this.wake(); });
    this.child.stdin.on('error', () => {});
  }
  wake() { for (const w of this.waiters.splice(0)) w(); }
  send(bytes) { this.child.stdin.write(typeof bytes === 'string' ? Buffer.from(bytes, 'utf8') : bytes); }
  // The next "\n"-terminated line of standard output, as raw text including the "\n".
  async line(timeoutMs = 15000) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const nl = this.out.indexOf(0x0a);
      if (nl >= 0) {
        const l = this.out.subarray(0, nl + 1).toString('utf8');
        this.out = this.out.subarray(nl + 1);
        return l;
      }
      if (this.exited) throw new Error(`program ended (${JSON.stringify(this.exited)}): ${this.stderr}`);
      const left = deadline - Date.now();
      if (left <= 0) throw new Error(`no reply line in ${timeoutMs} ms; stderr: ${this.stderr}`);
      await new Promise((r) => { this.waiters.push(r); setTimeout(r, Math.min(left, 200)); });
    }
  }
  // Sends one request line and returns the reply line.
  async ask(text) { this.send(text + '\n'); return this.line(); }
  async stop() {
    if (!this.exited) {
      this.child.kill('SIGTERM');
      const t = setTimeout(() => this.child.kill('SIGKILL'), 3000);
      await new Promise((r) => { if (this.exited) r(); else this.child.on('exit', r); });
      clearTimeout(t);
    }
  }
}
