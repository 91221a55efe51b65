import { ClusterHealth, HealthKind, PartitionState } from '../broker.model';

/** A health answer holding the given partitions, with counts that match them. */
export function health(lists: Partial<Record<HealthKind, PartitionState[]>> = {}): ClusterHealth {
  const full = { underReplicated: [], underMinIsr: [], offline: [], notPreferredLeader: [], ...lists };
  return {
    ...full,
    counts: {
      underReplicated: full.underReplicated.length,
      underMinIsr: full.underMinIsr.length,
      offline: full.offline.length,
      notPreferredLeader: full.notPreferredLeader.length,
    },
  };
}

export function partition(topic: string, partition: number, leader: number, replicas: number[], isr: number[]): PartitionState {
  return { topic, partition, leader, replicas, isr };
}
