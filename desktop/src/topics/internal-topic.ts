/** What a topic row or page knows about a topic. */
export interface NamedTopic {
  name: string;
  internal: boolean;
}

/**
 * Kafka's own topics, which Nerio does not delete, rename or change (the agent refuses too): those the agent marks
 * internal, and every name that begins with "__", since a listing without internal topics does not mark them.
 */
export function isInternalTopic(topic: NamedTopic): boolean {
  return topic.internal || topic.name.startsWith('__');
}

/** Why an action is not offered for an internal topic. */
export const INTERNAL_TOPIC_REASONS = {
  delete: "This is one of Kafka's internal topics; Nerio does not delete it.",
  rename: "This is one of Kafka's internal topics; Nerio does not rename it.",
  partitions: "This is one of Kafka's internal topics; Nerio does not change its partitions.",
  config: "This is one of Kafka's internal topics; Nerio does not change its configuration.",
} as const;
