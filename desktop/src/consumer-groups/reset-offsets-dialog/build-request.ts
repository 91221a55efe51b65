import { localMillis } from '../../shared/format/local-time';
import { OffsetChange, ResetOffsetsRequest, ResetStrategy } from '../consumer-group.model';

export type ResetScope = 'all' | 'topic';

/** The dialog's fields as the form holds them; empty number fields are null. */
export interface ResetForm {
  scope: ResetScope;
  topic: string;
  partition: number | null;
  strategy: ResetStrategy;
  offset: number | null;
  /** A local date and time, YYYY-MM-DD HH:MM (seconds optional). */
  timestamp: string;
  shiftBy: number | null;
}

export type BuiltRequest = { request: ResetOffsetsRequest } | { error: string };

/** The request the form describes, or the sentence that says what to fix. */
export function buildRequest(form: ResetForm, dryRun: boolean): BuiltRequest {
  const topic = form.topic.trim();
  const oneTopic = form.scope === 'topic';
  if (oneTopic && topic === '') {
    return { error: 'Choose a topic.' };
  }
  const request: ResetOffsetsRequest = {
    strategy: form.strategy,
    topics: oneTopic ? [topic] : [],
    partition: oneTopic && form.partition !== null ? form.partition : null,
    offset: null,
    timestamp: null,
    shiftBy: null,
    dryRun,
  };
  switch (form.strategy) {
    case 'OFFSET':
      if (form.offset === null || form.offset < 0) {
        return { error: 'Enter an offset of 0 or more.' };
      }
      request.offset = form.offset;
      break;
    case 'TIMESTAMP': {
      const millis = localMillis(form.timestamp);
      if (millis === null) {
        return { error: 'Enter a valid date and time.' };
      }
      request.timestamp = millis;
      break;
    }
    case 'SHIFT_BY':
      if (form.shiftBy === null || form.shiftBy === 0) {
        return { error: 'Enter a non-zero amount to shift by.' };
      }
      request.shiftBy = form.shiftBy;
      break;
  }
  return { request };
}

/** How far a partition moves; null when the group had no offset there. */
export function delta(change: OffsetChange): number | null {
  return change.previousOffset === null ? null : change.newOffset - change.previousOffset;
}
