/** One row of the topic list. */
export interface TopicSummary {
  name: string;
  internal: boolean;
  partitionCount: number;
  replicationFactor: number;
  /** Bytes on disk of the partitions' leader replicas; null when a leader is missing or did not answer. */
  size: number | null;
  /** Partitions with a replica out of sync. */
  underReplicated: number;
  /** Partitions without a leader. */
  offline: number;
  /** Leaders of this topic's partitions that did not tell their sizes in time. */
  unansweredBrokers: number[];
}

export interface PartitionDetail {
  partition: number;
  leader: number;
  replicas: number[];
  inSyncReplicas: number[];
  beginningOffset: number;
  endOffset: number;
  messageCount: number;
  /** Bytes on disk of the leader replica; null without a leader or an answer from it. */
  size: number | null;
}

export interface TopicConfigEntry {
  name: string;
  value: string | null;
  isDefault: boolean;
  readOnly: boolean;
  sensitive: boolean;
}

/** One topic with its partitions and its whole effective configuration, defaults included. */
export interface TopicDetail {
  name: string;
  internal: boolean;
  partitionCount: number;
  replicationFactor: number;
  totalMessages: number;
  partitions: PartitionDetail[];
  configs: TopicConfigEntry[];
}

/** Body of topic creation; `configs` is always present, empty without overrides. */
export interface CreateTopicRequest {
  name: string;
  partitions: number;
  replicationFactor: number;
  configs: Record<string, string>;
}

/** Body of a configuration change: both members always present, never both empty. */
export interface ConfigUpdateRequest {
  set: Record<string, string>;
  reset: string[];
}

export const COPY_RUNNING = 'RUNNING';
export const COPY_COMPLETED = 'COMPLETED';
export const COPY_CANCELLED = 'CANCELLED';

/** A background copy of one topic's messages into another; any state but the three above is a failure. */
export interface TopicCopy {
  id: string;
  state: string;
  source: string;
  copied: number;
  total: number;
  progress: number;
  error: string | null;
  finishedAt: string | null;
  /** It ended early and may go on from where it stopped, without copying anything twice. */
  resumable: boolean;
  /** A rename's copy: the source is deleted once every message is copied, and kept if the copy ends early. */
  deletesSource: boolean;
}
