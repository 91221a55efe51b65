import { formatNumber } from '../shared/format/format';
import { ConnectionTestResult } from './cluster.model';

/** "{brokerCount} brokers · {durationMs}ms", numbers grouped. */
export function testSummary(result: ConnectionTestResult): string {
  return `${formatNumber(result.brokerCount)} brokers · ${formatNumber(result.durationMs)}ms`;
}
