import { test as base, expect } from '@playwright/test';
import { AGENT_ORIGIN, Agent } from './agent';

export const KAFKA_BOOTSTRAP = process.env['NERIO_KAFKA_BOOTSTRAP'] ?? '';

interface WorkerFixtures {
  agent: Agent;
}

/** Every test gets the console's origin as base URL and the one real agent, started once per worker. */
export const test = base.extend<object, WorkerFixtures>({
  agent: [
    // eslint-disable-next-line no-empty-pattern
    async ({}, use) => {
      const agent = new Agent();
      await agent.start();
      await use(agent);
      await agent.dispose();
    },
    { scope: 'worker', auto: true },
  ],
  baseURL: async ({}, use) => use(process.env['NERIO_E2E_ORIGIN']),
});

/** A JSON call that must succeed: the agent's API (the default base) or another server's. */
export async function call<T>(method: string, path: string, body?: unknown, base = `${AGENT_ORIGIN}/api/v1`): Promise<T> {
  const response = await fetch(`${base}${path}`, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  expect(response.ok, `${method} ${path}: ${response.status} ${text}`).toBe(true);
  return (text ? JSON.parse(text) : null) as T;
}

export { expect };
