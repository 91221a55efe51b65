import { formatCount, formatNumber } from '../shared/format/format';
import { ConnectionTestResult } from './cluster.model';

/** "{brokerCount} brokers · {durationMs}ms", numbers grouped; "1 broker" for one. */
export function testSummary(result: ConnectionTestResult): string {
  return `${formatCount(result.brokerCount, 'broker')} · ${formatNumber(result.durationMs)}ms`;
}
