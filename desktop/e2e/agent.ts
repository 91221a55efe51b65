import { ChildProcess, spawn } from 'node:child_process';
import { mkdtempSync, openSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const AGENT_ORIGIN = 'http://127.0.0.1:8090';
const JAR = join(__dirname, '../../backend/agent/build/libs/nerio-agent.jar');
const READY_TIMEOUT_MS = 60_000;

async function healthy(): Promise<boolean> {
  try {
    const response = await fetch(`${AGENT_ORIGIN}/actuator/health`, { cache: 'no-store', signal: AbortSignal.timeout(2000) });
    return response.ok;
  } catch {
    return false;
  }
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** The real agent on the console's default origin, with a state directory of its own for this run. */
export class Agent {
  private process: ChildProcess | null = null;
  readonly stateDir = mkdtempSync(join(tmpdir(), 'nerio-e2e-agent-'));
  readonly logFile = join(this.stateDir, 'agent.log');

  async start(): Promise<void> {
    if (this.process) {
      return;
    }
    if (await healthy()) {
      throw new Error(`Something else already answers at ${AGENT_ORIGIN}; stop it before running the end-to-end tests.`);
    }
    const log = openSync(this.logFile, 'a');
    const child = spawn('java', ['-jar', JAR], {
      env: {
        ...process.env,
        NERIO_AGENT_PORT: '8090',
        NERIO_AGENT_STATE_DIR: join(this.stateDir, 'state'),
        NERIO_AGENT_ALLOWED_ORIGINS: process.env['NERIO_E2E_ORIGIN'] ?? '',
      },
      stdio: ['ignore', log, log],
    });
    this.process = child;
    const started = Date.now();
    while (!(await healthy())) {
      if (child.exitCode !== null || child.signalCode !== null) {
        this.process = null;
        throw new Error(`The agent exited with ${child.exitCode ?? child.signalCode}; see ${this.logFile}`);
      }
      if (Date.now() - started > READY_TIMEOUT_MS) {
        await this.stop();
        throw new Error(`The agent did not become healthy within ${READY_TIMEOUT_MS} ms; see ${this.logFile}`);
      }
      await sleep(200);
    }
  }

  /** Kills the agent the way a crash would, and waits until it is gone. */
  async stop(): Promise<void> {
    const child = this.process;
    if (!child) {
      return;
    }
    this.process = null;
    if (child.exitCode === null && child.signalCode === null) {
      const exited = new Promise((resolve) => child.once('exit', resolve));
      child.kill('SIGKILL');
      await exited;
    }
  }

  async dispose(): Promise<void> {
    await this.stop();
    rmSync(this.stateDir, { recursive: true, force: true });
  }
}
