import { ReassignmentInProgress } from '../broker.model';
import { moveProgress } from './move-progress';

describe('moveProgress', () => {
  const move = (copiedBytes: number | null, totalBytes: number | null): ReassignmentInProgress => ({
    topic: 't', partition: 0, replicas: [2, 3, 1], adding: [2, 3], removing: [1], copiedBytes, totalBytes,
  });

  it.each<[string, number | null, number | null, number | null, string]>([
    ['the share of the bytes to copy', 512, 2048, 0.25, '512 B of 2.0 KiB'],
    ['nothing copied yet', 0, 5 * 1024 * 1024, 0, '0 B of 5.0 MiB'],
    ['an empty partition as done: nothing is left to copy', 0, 0, 1, '0 B of 0 B'],
    ['no figures when a broker did not answer', null, null, null, '—'],
    ['no figures when only the total is missing', 100, null, null, '—'],
  ])('shows %s', (_case, copied, total, share, text) => {
    expect(moveProgress(move(copied, total))).toEqual({ share, text });
  });
});
