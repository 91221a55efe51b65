import { test as base, expect } from '@playwright/test';
import { Agent } from './agent';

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

export { expect };
