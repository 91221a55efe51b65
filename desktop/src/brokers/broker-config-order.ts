import { TopicConfigEntry } from '../topics/topic.model';
import { BrokerConfigEntry } from './broker.model';

const OVERRIDES = new Set(['DYNAMIC_BROKER_CONFIG', 'DYNAMIC_DEFAULT_BROKER_CONFIG']);

/** Whether the value was set while the cluster runs, for this broker or as the cluster-wide default. */
export function isOverride(entry: BrokerConfigEntry): boolean {
  return OVERRIDES.has(entry.source);
}

/** Entries whose name holds the trimmed, case-folded filter: overrides first, each group by name. */
export function orderedConfig(entries: readonly BrokerConfigEntry[], filter: string): BrokerConfigEntry[] {
  const needle = filter.trim().toLowerCase();
  return entries
    .filter((entry) => needle === '' || entry.name.toLowerCase().includes(needle))
    .sort((a, b) => Number(isOverride(b)) - Number(isOverride(a)) || a.name.localeCompare(b.name));
}

/**
 * The entries in the configuration dialog's terms: only the level's own overrides count as set; what the
 * broker or the cluster default gives is a default there.
 */
export function asEditable(entries: readonly BrokerConfigEntry[], brokerId: string): TopicConfigEntry[] {
  const own = brokerId === 'default' ? 'DYNAMIC_DEFAULT_BROKER_CONFIG' : 'DYNAMIC_BROKER_CONFIG';
  return entries.map((entry) => ({
    name: entry.name,
    value: entry.value,
    isDefault: entry.source !== own,
    readOnly: entry.readOnly,
    sensitive: entry.sensitive,
  }));
}
