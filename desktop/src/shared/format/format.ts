const NUMBER = new Intl.NumberFormat('en-US', { maximumFractionDigits: 2 });
const DATE_TIME = new Intl.DateTimeFormat('en-US', { dateStyle: 'medium', timeStyle: 'medium' });

/** 1234 → "1,234". */
export function formatNumber(value: number | null | undefined): string {
  return value == null || Number.isNaN(value) ? '—' : NUMBER.format(value);
}

/**
 * The en-US medium date and time, e.g. "Jan 5, 2026, 3:04:05 PM" with a narrow no-break space before PM,
 * in the local time zone.
 * Accepts ISO-8601 text or epoch milliseconds; anything unreadable is shown as given.
 */
export function formatDateTime(value: string | number | null | undefined): string {
  if (value == null || value === '') {
    return '—';
  }
  const date = new Date(value);
  if (Number.isNaN(date.getTime())) {
    return String(value);
  }
  // Engines differ in the space before AM/PM (Chromium a plain space, WebKit U+202F): always the narrow one.
  return DATE_TIME.formatToParts(date)
    .map((part, i, parts) => (part.type === 'literal' && parts[i + 1]?.type === 'dayPeriod' ? '\u202f' : part.value))
    .join('');
}

const BYTE_UNITS = ['B', 'KiB', 'MiB', 'GiB', 'TiB', 'PiB'];

/** 1536 → "1.5 KiB": binary units, at most one decimal, "—" for an unknown size. */
export function formatBytes(value: number | null | undefined): string {
  if (value == null || Number.isNaN(value) || value < 0) {
    return '—';
  }
  let size = value;
  let unit = 0;
  while (size >= 1024 && unit < BYTE_UNITS.length - 1) {
    size /= 1024;
    unit++;
  }
  return `${unit === 0 ? size : size.toFixed(size < 10 ? 1 : 0)} ${BYTE_UNITS[unit]}`;
}
