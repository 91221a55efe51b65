import { formatCount } from '../shared/format/format';
import { HeaderChanges, RecordChoice, RepublishRequest } from './message.model';

/** The send dialog's choices as they stand. */
export interface SendForm {
  target: string;
  keepPartition: boolean;
  keepTimestamp: boolean;
  add: { key: string; value: string }[];
  remove: string[];
}

/** How many records a choice is; null when it is every match of a search whose count is not known. */
export function choiceCount(choice: RecordChoice): number | null {
  return 'records' in choice ? choice.records.length : choice.count;
}

/** "Send 1,234 records to orders-retry", "Send 1 record to orders", or every match of a search of unknown size. */
export function sendSummary(choice: RecordChoice, target: string): string {
  const count = choiceCount(choice);
  const what = count === null ? 'every match of the search' : formatCount(count, 'record');
  return `Send ${what} to ${target}`;
}

/** Header rows as the agent takes them: rows without a name left out, names trimmed, values as typed. */
export function headerChanges(add: { key: string; value: string }[], remove: string[]): HeaderChanges {
  return {
    add: add.filter((row) => row.key.trim() !== '').map((row) => ({ key: row.key.trim(), value: row.value })),
    remove: remove.map((name) => name.trim()).filter((name) => name !== ''),
  };
}

/** The republish of the chosen records (by position or by the search) to the target, with the options. */
export function republishRequest(choice: RecordChoice, form: SendForm): RepublishRequest {
  const records = 'records' in choice ? { records: choice.records } : { query: choice.query };
  return {
    ...records,
    target: form.target,
    keepPartition: form.keepPartition,
    keepTimestamp: form.keepTimestamp,
    headers: headerChanges(form.add, form.remove),
  };
}
