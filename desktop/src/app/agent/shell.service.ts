import { Injectable } from '@angular/core';
import { callShell, findShellBridge } from '../../shared/shell/shell-bridge';

export { SHELL_MARKER, type ShellBridge } from '../../shared/shell/shell-bridge';

/** The record both shell commands answer with. The console reads four of its fields. */
export interface AgentStatus {
  state: string;
  origin: string | null;
  error: string | null;
  logPath: string | null;
  restarts?: number;
}

/** The event the desktop shell dispatches on the window when its agent's status changed: ask for it now. */
export const AGENT_STATUS_EVENT = 'nerio-agent-status';

type ShellCommand = 'agent_status' | 'restart_agent';

/** The console's client of the shell's two commands. Never throws: failures read as null. */
@Injectable({ providedIn: 'root' })
export class ShellService {
  private readonly bridge = findShellBridge();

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
    return callShell(this.bridge, command);
  }
}

function isStatus(value: unknown): value is AgentStatus {
  return typeof value === 'object' && value !== null && typeof (value as AgentStatus).state === 'string';
}
