/** YYYY-MM-DD HH:MM[:SS], with a space or a "T" between date and time. */
const LOCAL_DATE_TIME = /^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2}))?$/;

/** What the date-and-time fields show while empty: the console's own 24-hour form, whatever the locale. */
export const LOCAL_DATE_TIME_PLACEHOLDER = 'YYYY-MM-DD HH:MM:SS';

const two = (n: number) => String(n).padStart(2, '0');

/** Milliseconds since the epoch of a local YYYY-MM-DD HH:MM[:SS]; null for anything else, such as 2026-02-30. */
export function localMillis(text: string): number | null {
  const match = LOCAL_DATE_TIME.exec(text.trim());
  if (match === null) {
    return null;
  }
  const [year, month, day, hours, minutes, seconds] = match.slice(1).map((part) => Number(part ?? 0));
  if (hours > 23 || minutes > 59 || seconds > 59) {
    return null;
  }
  const date = new Date(year, month - 1, day, hours, minutes, seconds);
  // A day the month does not have rolls over into the next month.
  const exists = date.getFullYear() === year && date.getMonth() === month - 1 && date.getDate() === day;
  return exists ? date.getTime() : null;
}

/** A local time as the date-and-time fields show it: YYYY-MM-DD HH:MM:SS. */
export function localDateTime(millis: number): string {
  const d = new Date(millis);
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())} ${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}`;
}
