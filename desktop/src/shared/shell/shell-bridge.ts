/** What the desktop shell places in the page: a named command and its args in, a Promise of its JSON answer out. */
export interface ShellBridge {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
}

/** Name of the global marker object the desktop shell injects at document start (its bridge.hpp). */
export const SHELL_MARKER = '__NERIO__';

/** The shell's bridge, or null in a plain browser. */
export function findShellBridge(): ShellBridge | null {
  const candidate = (globalThis as Record<string, unknown>)[SHELL_MARKER] as Partial<ShellBridge> | undefined;
  return candidate && typeof candidate.invoke === 'function' ? (candidate as ShellBridge) : null;
}

/** A command's answer as JSON, or null when the shell refused it or there is no shell. Never throws. */
export async function callShell(bridge: ShellBridge | null, command: string, args: Record<string, unknown> = {}): Promise<unknown> {
  if (!bridge) {
    return null;
  }
  try {
    const answer = await bridge.invoke(command, args);
    return typeof answer === 'string' ? parseJson(answer) : (answer ?? null);
  } catch {
    return null;
  }
}

function parseJson(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}
