import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { serve } from '../scripts/static-server.cjs';

/** Serves the production build on a free loopback port for the whole run. */
export default async function globalSetup(): Promise<() => Promise<void>> {
  if (!existsSync(join(__dirname, '../dist/nerio-web/browser/index.html'))) {
    throw new Error('The console is not built: run "npx ng build" first.');
  }
  if (!process.env['NERIO_KAFKA_BOOTSTRAP']) {
    throw new Error('NERIO_KAFKA_BOOTSTRAP is not set: start Kafka with scripts/kafka.sh start and source build/kafka/env.sh.');
  }
  const server = await serve();
  process.env['NERIO_E2E_ORIGIN'] = server.origin;
  return server.close;
}
