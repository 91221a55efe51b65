import { Broker } from './broker.model';

/** A bar's filled share, 0..1. */
export type Share = number;

export interface BrokerRow {
  broker: Broker;
  size: number;
  /** Each figure against the largest of any broker, so that skew shows as bars of unequal length. */
  sizeShare: Share;
  replicasShare: Share;
  leadersShare: Share;
  /** Each log folder's fill of its disk, where the broker reports the disk's size. */
  dirs: { path: string; size: number; used: Share | null; totalBytes: number | null; usableBytes: number | null }[];
}

function share(value: number, max: number): Share {
  return max <= 0 ? 0 : Math.min(1, Math.max(0, value / max));
}

/** The table's rows: per broker its bytes on disk and its bars. */
export function brokerRows(brokers: readonly Broker[]): BrokerRow[] {
  const sizes = brokers.map((b) => b.logDirs.reduce((sum, dir) => sum + dir.size, 0));
  const maxSize = Math.max(0, ...sizes);
  const maxReplicas = Math.max(0, ...brokers.map((b) => b.replicas));
  const maxLeaders = Math.max(0, ...brokers.map((b) => b.leaders));
  return brokers.map((broker, i) => ({
    broker,
    size: sizes[i],
    sizeShare: share(sizes[i], maxSize),
    replicasShare: share(broker.replicas, maxReplicas),
    leadersShare: share(broker.leaders, maxLeaders),
    dirs: broker.logDirs.map((dir) => ({
      path: dir.path,
      size: dir.size,
      // The disk holds other files too: what is used is the total less what is still free.
      used: dir.totalBytes && dir.usableBytes != null ? share(dir.totalBytes - dir.usableBytes, dir.totalBytes) : null,
      totalBytes: dir.totalBytes,
      usableBytes: dir.usableBytes,
    })),
  }));
}
