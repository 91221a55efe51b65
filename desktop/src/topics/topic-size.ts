import { PartitionDetail, TopicSummary } from './topic.model';

/** A badge for partitions at risk, with the sentence its tooltip shows. */
export interface RiskBadge {
  label: string;
  tooltip: string;
}

function brokersDidNotAnswer(brokers: readonly number[]): string {
  const names = brokers.length === 1 ? `Broker ${brokers[0]}` : `Brokers ${brokers.slice(0, -1).join(', ')} and ${brokers[brokers.length - 1]}`;
  return `${names} did not answer in time, so the size is not known.`;
}

/** Why the topic's size is not shown; empty when it is. */
export function topicSizeNote(topic: TopicSummary): string {
  if (topic.size != null) {
    return '';
  }
  if (topic.unansweredBrokers.length > 0) {
    return brokersDidNotAnswer(topic.unansweredBrokers);
  }
  if (topic.offline > 0) {
    return 'A partition has no leader, so the size is not known.';
  }
  return 'The size is not known.';
}

/** Why the partition's size is not shown; empty when it is. */
export function partitionSizeNote(partition: PartitionDetail): string {
  if (partition.size != null) {
    return '';
  }
  return partition.leader == null || partition.leader < 0
    ? 'The partition has no leader, so its size is not known.'
    : brokersDidNotAnswer([partition.leader]);
}

function partitions(count: number): string {
  return count === 1 ? '1 partition' : `${count} partitions`;
}

/** Offline first, as the graver risk; none for a healthy topic. */
export function riskBadges(topic: TopicSummary): RiskBadge[] {
  const badges: RiskBadge[] = [];
  if (topic.offline > 0) {
    badges.push({ label: `${topic.offline} offline`, tooltip: `${partitions(topic.offline)} without a leader: nothing can be read or written there.` });
  }
  if (topic.underReplicated > 0) {
    badges.push({ label: `${topic.underReplicated} under-replicated`, tooltip: `${partitions(topic.underReplicated)} with a replica out of sync.` });
  }
  return badges;
}
