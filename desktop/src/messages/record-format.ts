import { MessageRecord } from './message.model';

/** The most characters of a value that a list row draws; the row cuts it with an ellipsis anyway. */
const ROW_PREVIEW_CHARS = 240;

const pad = (value: number, width = 2) => String(value).padStart(width, '0');

/** "HH:mm:ss" in local time. */
export function clockTime(millis: number): string {
  const date = new Date(millis);
  return `${pad(date.getHours())}:${pad(date.getMinutes())}:${pad(date.getSeconds())}`;
}

/** "HH:mm:ss" for a time of the local day `now` is in; "yyyy-MM-dd HH:mm:ss" for any other day. */
export function rowTime(millis: number, now = Date.now()): string {
  return localDay(millis) === localDay(now) ? clockTime(millis) : `${localDay(millis)} ${clockTime(millis)}`;
}

/** A record without a value: on a compacted topic it deletes its key. */
export function isTombstone(record: Pick<MessageRecord, 'value'>): boolean {
  return record.value === null;
}

/** "yyyy-MM-dd HH:mm:ss.SSS" in local time. */
export function fullTimestamp(millis: number): string {
  return `${localDay(millis)} ${clockTime(millis)}.${pad(new Date(millis).getMilliseconds(), 3)}`;
}

/** "yyyy-MM-dd" in local time. */
function localDay(millis: number): string {
  const date = new Date(millis);
  return `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

/** The start of a value for its one-line row: a megabyte value must not be laid out to show a few words. */
export function rowPreview(value: string | null): string {
  return value === null ? '' : value.slice(0, ROW_PREVIEW_CHARS);
}

/** "{topic}-p{partition}-o{offset}.txt", e.g. orders-p3-o1500.txt. */
export function valueFileName(topicName: string, record: Pick<MessageRecord, 'partition' | 'offset'>): string {
  return `${topicName}-p${record.partition}-o${record.offset}.txt`;
}
