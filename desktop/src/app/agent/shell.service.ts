import { Injectable } from '@angular/core';

/** The record both shell commands answer with. The console reads four of its fields. */
export interface AgentStatus {
  state: string;
  origin: string | null;
  error: string | null;
  logPath: string | null;
  restarts?: number;
}

/** What the desktop shell places in the page: a named command in, a Promise of its JSON answer out. */
export interface ShellBridge {
  invoke(command: string, args: Record<string, never>): Promise<unknown>;
}

/** Name of the global marker object the desktop shell injects at document start. */
export const SHELL_MARKER = '__NERIO__';

/** The event the desktop shell dispatches on the window when its agent's status changed: ask for it now. */
export const AGENT_STATUS_EVENT = 'nerio-agent-status';

type ShellCommand = 'agent_status' | 'restart_agent';

function findBridge(): ShellBridge | null {
  const candidate = (globalThis as Record<string, unknown>)[SHELL_MARKER] as Partial<ShellBridge> | undefined;
  return candidate && typeof candidate.invoke === 'function' ? (candidate as ShellBridge) : null;
}

/** The console's client of the shell's two commands. Never throws: failures read as null. */
@Injectable({ providedIn: 'root' })
export class ShellService {
  private readonly bridge = findBridge();

  /** True when the page runs inside the desktop shell. */
  readonly available = this.bridge !== null;

  /** Calls `listener` each time the shell says its agent's status changed; answers the function that stops it. */
  onStatusChange(listener: () => void): () => void {
    if (!this.bridge) {
      return () => {};
    }
    window.addEventListener(AGENT_STATUS_EVENT, listener);
    return () => window.removeEventListener(AGENT_STATUS_EVENT, listener);
  }

  async status(): Promise<AgentStatus | null> {
    const answer = await this.call('agent_status');
    return isStatus(answer) ? answer : null;
  }

  async restart(): Promise<unknown> {
    return this.call('restart_agent');
  }

  async call(command: ShellCommand): Promise<unknown> {
    if (!this.bridge) {
      return null;
    }
    try {
      const answer = await this.bridge.invoke(command, {});
      return typeof answer === 'string' ? parseJson(answer) : (answer ?? null);
    } catch {
      return null;
    }
  }
}

function parseJson(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

function isStatus(value: unknown): value is AgentStatus {
  return typeof value === 'object' && value !== null && typeof (value as AgentStatus).state === 'string';
}
