const NUMBER = new Intl.NumberFormat('en-US', { maximumFractionDigits: 2 });
const DATE_TIME = new Intl.DateTimeFormat('en-US', { dateStyle: 'medium', timeStyle: 'medium' });

/** 1234 → "1,234". */
export function formatNumber(value: number | null | undefined): string {
  return value == null || Number.isNaN(value) ? '—' : NUMBER.format(value);
}

/**
 * The en-US medium date and time, e.g. "Jan 5, 2026, 3:04:05 PM", in the local time zone.
 * Accepts ISO-8601 text or epoch milliseconds; anything unreadable is shown as given.
 */
export function formatDateTime(value: string | number | null | undefined): string {
  if (value == null || value === '') {
    return '—';
  }
  const date = new Date(value);
  return Number.isNaN(date.getTime()) ? String(value) : DATE_TIME.format(date);
}
