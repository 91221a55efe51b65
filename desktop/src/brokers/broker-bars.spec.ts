import { brokerRows } from './broker-bars';
import { Broker } from './broker.model';

const broker = (id: number, over: Partial<Broker> = {}): Broker => ({
  id,
  host: '127.0.0.1',
  port: 9092,
  rack: null,
  leaders: 0,
  replicas: 0,
  underReplicated: 0,
  reachable: true,
  logDirs: [],
  ...over,
});

describe('brokerRows', () => {
  it('measures every bar against the largest broker, so that skew shows', () => {
    const rows = brokerRows([
      broker(1, { replicas: 40, leaders: 30, logDirs: [{ path: '/a', size: 600, usableBytes: 250, totalBytes: 1000 }, { path: '/b', size: 200, usableBytes: null, totalBytes: null }] }),
      broker(2, { replicas: 10, leaders: 0, logDirs: [{ path: '/a', size: 200, usableBytes: 900, totalBytes: 1000 }] }),
      broker(3, { reachable: false, replicas: 20 }),
    ]);
    expect(rows.map((r) => [r.size, r.sizeShare, r.replicasShare, r.leadersShare])).toEqual([
      [800, 1, 1, 1],
      [200, 0.25, 0.25, 0],
      [0, 0, 0.5, 0],
    ]);
    // A disk's fill counts what else is on it; a folder whose disk is not reported has no fill.
    expect(rows[0].dirs.map((d) => d.used)).toEqual([0.75, null]);
    expect(rows[1].dirs.map((d) => d.used)).toEqual([0.1]);
  });

  it('draws empty bars, not failing ones, for a cluster without data', () => {
    expect(brokerRows([broker(1)]).map((r) => [r.sizeShare, r.replicasShare, r.leadersShare])).toEqual([[0, 0, 0]]);
    expect(brokerRows([])).toEqual([]);
  });
});
