import { formatBytes } from '../../shared/format/format';
import { ReassignmentInProgress } from '../broker.model';

/** A move's bar: the share of the leader's bytes the new replicas hold, and the same in readable bytes. */
export interface MoveProgress {
  /** 0..1, or null when a broker of the move did not tell its sizes. */
  share: number | null;
  text: string;
}

export const PROGRESS_UNKNOWN = 'A broker of this move did not tell its sizes in time, so its progress is not known.';

export function moveProgress(move: ReassignmentInProgress): MoveProgress {
  const { copiedBytes: copied, totalBytes: total } = move;
  if (copied == null || total == null) {
    return { share: null, text: '—' };
  }
  // An empty partition has nothing to copy: its new replicas are as full as they will be.
  const share = total <= 0 ? 1 : Math.min(1, Math.max(0, copied / total));
  return { share, text: `${formatBytes(copied)} of ${formatBytes(total)}` };
}
