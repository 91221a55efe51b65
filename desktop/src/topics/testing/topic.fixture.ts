import { PartitionDetail, TopicConfigEntry, TopicCopy, TopicDetail, TopicSummary } from '../topic.model';

export const CLUSTER = 'c-1';
export const TOPICS_API = `http://127.0.0.1:8090/api/v1/clusters/${CLUSTER}/topics`;
export const COPIES_API = `http://127.0.0.1:8090/api/v1/clusters/${CLUSTER}/topic-copies`;

export function summary(name: string, internal = false): TopicSummary {
  return { name, internal, partitionCount: 3, replicationFactor: 1, size: 0, underReplicated: 0, offline: 0, unansweredBrokers: [] };
}

export function partition(number: number, messageCount: number, replicas = [1], inSyncReplicas = replicas): PartitionDetail {
  return { partition: number, leader: replicas[0], replicas, inSyncReplicas, beginningOffset: 0, endOffset: messageCount, messageCount, size: messageCount * 100 };
}

export function config(name: string, value: string | null, flags: Partial<TopicConfigEntry> = {}): TopicConfigEntry {
  return { name, value, isDefault: false, readOnly: false, sensitive: false, ...flags };
}

export function detail(name: string, partitions: PartitionDetail[] = [partition(0, 0)]): TopicDetail {
  return {
    name,
    internal: false,
    partitionCount: partitions.length,
    replicationFactor: 1,
    totalMessages: partitions.reduce((sum, p) => sum + p.messageCount, 0),
    partitions,
    configs: [config('cleanup.policy', 'delete', { isDefault: true })],
  };
}

export function copy(state: string, fields: Partial<TopicCopy> = {}): TopicCopy {
  return { id: 'copy-1', state, source: 'orders', copied: 0, total: 10, progress: 0, error: null, finishedAt: null, resumable: false, deletesSource: false, ...fields };
}
