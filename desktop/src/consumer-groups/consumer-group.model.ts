/** One row of a cluster's group list. */
export interface ConsumerGroupSummary {
  groupId: string;
  type: string;
  state: string;
  members: number;
  topics: number;
  lag: number;
}

/** One group with its members and every partition it has a committed offset on or is assigned. */
export interface ConsumerGroupDetail {
  groupId: string;
  state: string;
  type: string | null;
  partitionAssignor: string | null;
  coordinator: number | null;
  totalLag: number;
  members: GroupMember[];
  partitions: GroupPartition[];
}

export interface GroupMember {
  memberId: string;
  clientId: string;
  host: string;
  groupInstanceId: string | null;
  assignment: TopicPartition[];
}

export interface TopicPartition {
  topic: string;
  partition: number;
}

/** One partition as the group sees it; `lag` is null without a committed offset. */
export interface GroupPartition {
  topic: string;
  partition: number;
  committedOffset: number | null;
  logStartOffset: number;
  logEndOffset: number;
  lag: number | null;
  memberId: string | null;
  clientId: string | null;
  host: string | null;
}

/** The groups that consume one topic; `truncated` when the agent stopped examining groups at its limit. */
export interface TopicConsumerGroups {
  groups: TopicConsumerGroup[];
  truncated: boolean;
}

export interface TopicConsumerGroup {
  groupId: string;
  state: string;
  members: number;
  partitions: number;
  lag: number;
}

export type ResetStrategy = 'EARLIEST' | 'LATEST' | 'TIMESTAMP' | 'OFFSET' | 'SHIFT_BY';

/** Body of a reset: all seven members always present, those that do not apply null. */
export interface ResetOffsetsRequest {
  strategy: ResetStrategy;
  /** Empty: every topic the group consumes; otherwise exactly one topic. */
  topics: string[];
  partition: number | null;
  offset: number | null;
  /** Milliseconds since the Unix epoch. */
  timestamp: number | null;
  shiftBy: number | null;
  dryRun: boolean;
}

export interface ResetOffsetsResult {
  changes: OffsetChange[];
}

export interface OffsetChange {
  topic: string;
  partition: number;
  previousOffset: number | null;
  newOffset: number;
}

/** A member's host as the client reports it, without the "/" that Java's address text puts in front. */
export function clientHost(host: string | null): string {
  return (host ?? '').replace(/^\//, '');
}

/** One look at a group's lag by the agent: when (epoch milliseconds), in total and per topic. */
export interface LagSample {
  time: number;
  totalLag: number;
  topics: Record<string, number>;
}

/** The samples of the last 15 minutes in which the group's detail was read, oldest first. */
export interface LagSamples {
  samples: LagSample[];
}
