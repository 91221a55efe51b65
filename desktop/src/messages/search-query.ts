import { formatNumber } from '../shared/format/format';
import { localMillis } from '../shared/format/local-time';
import { PartitionProgress, RecordQuery, SearchDirection, SearchEnd, SearchQuery } from './message.model';

/** The search row as it stands. */
export interface SearchForm {
  text: string;
  key: string;
  filter: string;
  /** Local date and time as the date-time field gives it ("2026-12-03T10:00"), or ''. */
  from: string;
  to: string;
  direction: SearchDirection;
  limit: number | null;
}

export type ExportFormat = 'ndjson' | 'csv';

/**
 * The search the row asks for. Text and key are sent exactly as typed (spaces can be part of a key); a filter
 * of only white space is no filter; the times are read as local time.
 */
export function searchQuery(form: SearchForm): SearchQuery {
  return {
    text: form.text,
    key: form.key,
    filter: form.filter.trim() === '' ? '' : form.filter,
    from: localMillis(form.from),
    to: localMillis(form.to),
    direction: form.direction,
    limit: form.limit,
  };
}

/**
 * The agent's query keys for a search: from a timestamp when one is given (else the agent's default, the
 * earliest record), the other keys only when set. Built with URLSearchParams, which percent-encodes every
 * reserved character, so a filter such as `value.a == "x&y"` reaches the agent unchanged.
 */
export function searchParams(query: SearchQuery): URLSearchParams {
  const params = new URLSearchParams();
  if (query.from !== null) {
    params.set('from', 'TIMESTAMP');
    params.set('timestamp', String(query.from));
  }
  if (query.to !== null) params.set('to', String(query.to));
  params.set('direction', query.direction);
  if (query.key !== '') params.set('key', query.key);
  if (query.text !== '') params.set('text', query.text);
  if (query.filter !== '') params.set('filter', query.filter);
  if (query.limit !== null) params.set('limit', String(query.limit));
  return params;
}

/**
 * The same search as one JSON object, for a request that acts on every match: the keys `searchParams` sends,
 * numbers as numbers, and no limit (every match is meant).
 */
export function recordQuery(query: SearchQuery): RecordQuery {
  const { limit: _limit, timestamp, to, ...keys } = Object.fromEntries(searchParams(query));
  return { ...keys, ...(timestamp !== undefined ? { timestamp: Number(timestamp) } : {}), ...(to !== undefined ? { to: Number(to) } : {}) } as RecordQuery;
}

/** The keys of an export of the same search: every match, so no limit, and the file's format. */
export function exportParams(query: SearchQuery, format: ExportFormat): URLSearchParams {
  const params = searchParams(query);
  params.delete('limit');
  params.set('format', format);
  return params;
}

/**
 * How far a scan has come through its range, 0 to 1: the records read over the records in range, summed over
 * the partitions. A backward scan moves its position from the end down to the start.
 */
export function scanFraction(partitions: readonly PartitionProgress[], direction: SearchDirection): number {
  let total = 0;
  let read = 0;
  for (const { position, start, end } of partitions) {
    const size = Math.max(0, end - start);
    total += size;
    const done = direction === 'FORWARD' ? position - start : end - position;
    read += Math.min(size, Math.max(0, done));
  }
  return total === 0 ? 1 : read / total;
}

const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
const pad = (value: number) => String(value).padStart(2, '0');

/** "3 Dec 10:00" in local time, with the year when it is not this year's. */
export function shortDateTime(millis: number, now = Date.now()): string {
  const date = new Date(millis);
  const year = date.getFullYear() === new Date(now).getFullYear() ? '' : ` ${date.getFullYear()}`;
  return `${date.getDate()} ${MONTHS[date.getMonth()]}${year} ${pad(date.getHours())}:${pad(date.getMinutes())}`;
}

/** "3 Dec 10:00 → now": the range a search read. */
export function searchRange(query: Pick<SearchQuery, 'from' | 'to'>, now = Date.now()): string {
  const from = query.from === null ? 'earliest' : shortDateTime(query.from, now);
  const to = query.to === null ? 'now' : shortDateTime(query.to, now);
  return `${from} → ${to}`;
}

/** What an ended search without a match says it searched, e.g. "No match in 1,234,567 records of orders, 3 Dec 10:00 → now." */
export function noMatchSentence(scanned: number, topicName: string, query: Pick<SearchQuery, 'from' | 'to'>, end: SearchEnd, now = Date.now()): string {
  const records = scanned === 1 ? 'record' : 'records';
  const sentence = `No match in ${formatNumber(scanned)} ${records} of ${topicName}, ${searchRange(query, now)}`;
  switch (end) {
    case 'CANCELLED':
      return `${sentence}, before the search was stopped.`;
    case 'MAX_SCANNED':
      return `${sentence}, when the scan reached its most records.`;
    default:
      return `${sentence}.`;
  }
}
