/** One log folder of a broker; the byte counts are null where the broker does not report them. */
export interface LogDir {
  path: string;
  size: number;
  usableBytes: number | null;
  totalBytes: number | null;
}

/** A broker; a stopped one is listed from the replicas assigned to it, without host or port. */
export interface Broker {
  id: number;
  host: string | null;
  port: number | null;
  rack: string | null;
  leaders: number;
  replicas: number;
  underReplicated: number;
  reachable: boolean;
  logDirs: LogDir[];
}

export interface BrokerList {
  brokers: Broker[];
  totals: { size: number; partitions: number; underReplicated: number; offline: number };
}

export type BrokerConfigSource =
  | 'DYNAMIC_BROKER_CONFIG'
  | 'DYNAMIC_DEFAULT_BROKER_CONFIG'
  | 'STATIC_BROKER_CONFIG'
  | 'DEFAULT_CONFIG'
  | string;

/** A sensitive entry never carries its value. */
export interface BrokerConfigEntry {
  name: string;
  value: string | null;
  source: BrokerConfigSource;
  readOnly: boolean;
  sensitive: boolean;
}

export interface BrokerConfig {
  entries: BrokerConfigEntry[];
}

/** A partition at risk; `leader` is -1 when it has none. */
export interface PartitionState {
  topic: string;
  partition: number;
  leader: number;
  replicas: number[];
  isr: number[];
}

export type HealthKind = 'underReplicated' | 'underMinIsr' | 'offline' | 'notPreferredLeader';

export type ClusterHealth = Record<HealthKind, PartitionState[]> & { counts: Record<HealthKind, number> };

export interface PartitionRef {
  topic: string;
  partition: number;
}

export interface ElectResult extends PartitionRef {
  elected: boolean;
  reason: string | null;
}

/** A partition's wanted replicas, the preferred leader first. */
export interface MoveTarget extends PartitionRef {
  replicas: number[];
}

/** `copiedBytes` of `totalBytes`: what the new replicas hold of the leader's size; null when a broker did not answer. */
export interface ReassignmentInProgress extends PartitionRef {
  replicas: number[];
  adding: number[];
  removing: number[];
  copiedBytes: number | null;
  totalBytes: number | null;
}

export interface CancelResult extends PartitionRef {
  cancelled: boolean;
  reason: string | null;
}
