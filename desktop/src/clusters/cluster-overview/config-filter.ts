import { ClusterConfigEntry } from '../cluster.model';

/** Entries whose name contains the trimmed, case-folded filter; values are not searched. */
export function filterConfigs(configs: readonly ClusterConfigEntry[], filter: string): ClusterConfigEntry[] {
  const needle = filter.trim().toLowerCase();
  return needle === '' ? [...configs] : configs.filter((entry) => entry.name.toLowerCase().includes(needle));
}
