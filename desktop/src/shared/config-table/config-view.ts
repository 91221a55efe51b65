import { ConfigEntry } from './config-table.component';

/** Entries whose name contains the trimmed, case-folded filter; values are not searched. */
export function filterConfigs<T extends Pick<ConfigEntry, 'name'>>(configs: readonly T[], filter: string): T[] {
  const needle = filter.trim().toLowerCase();
  return needle === '' ? [...configs] : configs.filter((entry) => entry.name.toLowerCase().includes(needle));
}

/** The overrides first, then the defaults; each part keeps its order. */
export function overridesFirst<T extends Pick<ConfigEntry, 'isDefault'>>(configs: readonly T[]): T[] {
  return [...configs.filter((entry) => !entry.isDefault), ...configs.filter((entry) => entry.isDefault)];
}

const DURATION_UNITS: readonly [string, number][] = [
  ['d', 86_400_000],
  ['h', 3_600_000],
  ['min', 60_000],
  ['s', 1_000],
  ['ms', 1],
];
const BYTE_UNITS: readonly [string, number][] = [
  ['TiB', 2 ** 40],
  ['GiB', 2 ** 30],
  ['MiB', 2 ** 20],
  ['KiB', 2 ** 10],
];

/**
 * A duration (a name ending in ".ms") or a byte size (ending in ".bytes") in words a person reads at a glance:
 * "7 d", "1 h 30 min", "1 MiB", "1.5 GiB". Null where the raw value says it all: other names, texts that are
 * not whole numbers, values below one second or one KiB, and the negative values Kafka uses for "no limit".
 */
export function readableConfigValue(name: string, value: string | null): string | null {
  if (value === null || !/^\d+$/.test(value)) {
    return null;
  }
  const amount = Number(value);
  if (name.endsWith('.ms')) {
    return amount < 1_000 ? null : duration(amount);
  }
  if (name.endsWith('.bytes')) {
    return amount < 1_024 ? null : bytes(amount);
  }
  return null;
}

/** At most two adjacent units, the largest first: "7 d", "1 d 2 h", "1 h 30 min". */
function duration(millis: number): string {
  const parts: string[] = [];
  let rest = millis;
  for (const [unit, size] of DURATION_UNITS) {
    const whole = Math.floor(rest / size);
    if (whole > 0 && parts.length < 2) {
      parts.push(`${whole.toLocaleString('en-US')} ${unit}`);
      rest -= whole * size;
    } else if (parts.length > 0) {
      // The second part is the next unit down or nothing: "1 d 30 s" would read as a typo.
      break;
    }
  }
  return parts.join(' ');
}

function bytes(amount: number): string {
  const [unit, size] = BYTE_UNITS.find(([, size]) => amount >= size)!;
  const scaled = amount / size;
  return `${Number.isInteger(scaled) ? scaled.toLocaleString('en-US') : scaled.toLocaleString('en-US', { maximumFractionDigits: 2 })} ${unit}`;
}
