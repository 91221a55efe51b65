import { partition, summary } from './testing/topic.fixture';
import { partitionSizeNote, riskBadges, topicSizeNote } from './topic-size';

describe('topic sizes and risks', () => {
  it.each<[string, Partial<ReturnType<typeof summary>>, string]>([
    ['says nothing when the size is known', { size: 2048 }, ''],
    ['names the one broker that did not answer', { size: null, unansweredBrokers: [3] }, 'Broker 3 did not answer in time, so the size is not known.'],
    ['names every broker that did not answer', { size: null, unansweredBrokers: [1, 2, 5] }, 'Brokers 1, 2 and 5 did not answer in time, so the size is not known.'],
    ['blames a missing leader when every leader answered', { size: null, offline: 1 }, 'A partition has no leader, so the size is not known.'],
    ['puts a silent broker before a missing leader', { size: null, offline: 2, unansweredBrokers: [4] }, 'Broker 4 did not answer in time, so the size is not known.'],
  ])('a topic %s', (_case, fields, note) => {
    expect(topicSizeNote({ ...summary('t'), ...fields })).toBe(note);
  });

  it.each<[string, number | null, number | null, string]>([
    ['known', 1, 4096, ''],
    ['without a leader', null, null, 'The partition has no leader, so its size is not known.'],
    ['whose leader is -1', -1, null, 'The partition has no leader, so its size is not known.'],
    ['whose leader did not answer', 2, null, 'Broker 2 did not answer in time, so the size is not known.'],
  ])('a partition %s', (_case, leader, size, note) => {
    expect(partitionSizeNote({ ...partition(0, 10), leader: leader as number, size })).toBe(note);
  });

  it('shows offline partitions before under-replicated ones, and no badge for a healthy topic', () => {
    expect(riskBadges(summary('t'))).toEqual([]);
    expect(riskBadges({ ...summary('t'), offline: 1, underReplicated: 3 })).toEqual([
      { label: '1 offline', tooltip: '1 partition without a leader: nothing can be read or written there.' },
      { label: '3 under-replicated', tooltip: '3 partitions with a replica out of sync.' },
    ]);
    expect(riskBadges({ ...summary('t'), underReplicated: 1 }).map((b) => b.label)).toEqual(['1 under-replicated']);
  });
});
