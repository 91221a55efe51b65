import { AGENT_ORIGIN } from './agent';
import { expect } from './fixtures';

const API = `${AGENT_ORIGIN}/api/v1`;

/** One call of the agent's API as another client would make it; anything but a success fails the test. */
export async function callAgent<T>(method: string, path: string, body?: unknown): Promise<T> {
  const response = await fetch(`${API}${path}`, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  expect(response.ok, `${method} ${path}: ${response.status} ${text}`).toBe(true);
  return (text ? JSON.parse(text) : null) as T;
}
