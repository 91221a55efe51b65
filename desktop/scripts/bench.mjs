// Prints the console's size and start-up figures (a benchmark, not a test):
//  - the initial JavaScript (what index.html loads before any route) and each lazy chunk, raw and brotli;
//  - the time from navigation to the cluster list's first render in headless Chromium, against the real agent.
// Usage: npm run bench (after npx ng build). Uses the agent on 127.0.0.1:8090 when one answers, else starts
// backend/agent/build/libs/nerio-agent.jar with a temporary state directory.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { brotliCompressSync, constants } from 'node:zlib';
import { chromium } from '@playwright/test';
import staticServer from './static-server.cjs';

const { DEFAULT_ROOT, serve } = staticServer;

const AGENT = 'http://127.0.0.1:8090';
const RUNS = Number(process.env.BENCH_RUNS ?? 7);
const FLAGS = ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'];

const kb = (n) => `${(n / 1024).toFixed(1)} KB`;
const brotli = (buf) => brotliCompressSync(buf, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function sizes() {
  const read = (name) => readFileSync(join(DEFAULT_ROOT, name));
  const index = read('index.html').toString();
  const entries = [...index.matchAll(/<script src="([^"]+\.js)"/g)].map((m) => m[1]);
  // The initial set is the static-import closure of the entry scripts; dynamic import() targets are lazy.
  const initial = new Set();
  const queue = [...entries];
  while (queue.length) {
    const name = queue.pop();
    if (initial.has(name)) continue;
    initial.add(name);
    const code = read(name).toString();
    for (const m of code.matchAll(/(?:^|[;}\s])(?:import|export)\s*(?:[\w*{}\s,$]+from\s*)?["']\.\/([^"']+\.js)["']/g)) queue.push(m[1]);
  }
  const all = readdirSync(DEFAULT_ROOT).filter((f) => f.endsWith('.js'));
  const lazy = all.filter((f) => !initial.has(f));
  const row = (name) => {
    const buf = read(name);
    return { name, raw: buf.length, br: brotli(buf) };
  };
  const initialRows = [...initial].map(row);
  const lazyRows = lazy.map(row).sort((a, b) => b.raw - a.raw);
  const total = initialRows.reduce((t, r) => ({ raw: t.raw + r.raw, br: t.br + r.br }), { raw: 0, br: 0 });
  const css = readdirSync(DEFAULT_ROOT).filter((f) => f.endsWith('.css')).map(row);

  console.log('Initial JavaScript (loaded by index.html before any route)');
  for (const r of initialRows) console.log(`  ${r.name.padEnd(28)} ${kb(r.raw).padStart(10)} raw ${kb(r.br).padStart(10)} brotli`);
  console.log(`  ${'total'.padEnd(28)} ${kb(total.raw).padStart(10)} raw ${kb(total.br).padStart(10)} brotli   (goal: under 150 KB brotli)`);
  console.log('Lazy chunks');
  for (const r of lazyRows) {
    const names = [...read(r.name).toString().matchAll(/selectors:\[\["(app-[\w-]+)"\]\]/g)].map((m) => m[1]);
    console.log(`  ${r.name.padEnd(28)} ${kb(r.raw).padStart(10)} raw ${kb(r.br).padStart(10)} brotli  ${names.join(' ')}`);
  }
  for (const r of css) console.log(`Stylesheet ${r.name} ${kb(r.raw)} raw, ${kb(r.br)} brotli`);
  const editorInInitial = initialRows.some((r) => /cm-editor|@codemirror/.test(read(r.name).toString()));
  console.log(`Code editor in the initial bundle: ${editorInInitial ? 'YES' : 'no'}`);
}

async function healthy() {
  try {
    return (await fetch(`${AGENT}/actuator/health`, { signal: AbortSignal.timeout(1000) })).ok;
  } catch {
    return false;
  }
}

async function withAgent(origin, run) {
  if (await healthy()) {
    console.log(`(using the agent already answering at ${AGENT}; its CORS list must allow ${origin})`);
    return run();
  }
  const state = mkdtempSync(join(tmpdir(), 'nerio-bench-'));
  const jar = new URL('../../backend/agent/build/libs/nerio-agent.jar', import.meta.url).pathname;
  const child = spawn('java', ['-jar', jar], {
    env: { ...process.env, NERIO_AGENT_PORT: '8090', NERIO_AGENT_STATE_DIR: state, NERIO_AGENT_ALLOWED_ORIGINS: origin },
    stdio: 'ignore',
  });
  try {
    const started = Date.now();
    while (!(await healthy())) {
      if (child.exitCode !== null) throw new Error(`the agent exited with ${child.exitCode}`);
      if (Date.now() - started > 60_000) throw new Error('the agent did not become healthy');
      await new Promise((r) => setTimeout(r, 200));
    }
    return await run();
  } finally {
    child.kill('SIGKILL');
    rmSync(state, { recursive: true, force: true });
  }
}

async function firstRender() {
  const server = await serve();
  try {
    await withAgent(server.origin, async () => {
      const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: FLAGS });
      try {
        const times = [];
        for (let i = 0; i < RUNS + 1; i++) {
          const context = await browser.newContext();
          const page = await context.newPage();
          await page.goto(`${server.origin}/#/clusters`);
          // The list has rendered once it shows cards or its empty state.
          await page.waitForSelector('app-cluster-list ul.grid, app-cluster-list app-empty-state', { timeout: 30_000 });
          const ms = await page.evaluate(() => performance.now());
          if (i > 0) times.push(ms); // the first run warms the agent's list endpoint
          await context.close();
        }
        console.log(
          `Navigation → cluster list first render: median ${median(times).toFixed(0)} ms ` +
            `(min ${Math.min(...times).toFixed(0)}, max ${Math.max(...times).toFixed(0)}, ${RUNS} cold page loads)`,
        );
      } finally {
        await browser.close();
      }
    });
  } finally {
    await server.close();
  }
}

sizes();
await firstRender();
