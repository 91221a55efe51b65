import { ResetOffsetsRequest } from '../consumer-group.model';
import { BuiltRequest, ResetForm, buildRequest, delta } from './build-request';

const FORM: ResetForm = {
  scope: 'all',
  topic: 'orders',
  partition: 3,
  strategy: 'EARLIEST',
  offset: null,
  timestamp: '2026-03-04 05:06',
  shiftBy: -100,
};

const NOTHING_SET = { partition: null, offset: null, timestamp: null, shiftBy: null };

function request(fields: Partial<ResetOffsetsRequest>): BuiltRequest {
  return { request: { strategy: 'EARLIEST', topics: [], ...NOTHING_SET, dryRun: true, ...fields } };
}

describe('buildRequest', () => {
  it.each<[string, Partial<ResetForm>, BuiltRequest]>([
    ['all topics, ignoring the typed topic and partition', {}, request({})],
    ['one topic, trimmed, all its partitions', { scope: 'topic', topic: '  orders ', partition: null }, request({ topics: ['orders'] })],
    ['one partition of one topic', { scope: 'topic' }, request({ topics: ['orders'], partition: 3 })],
    ['partition 0', { scope: 'topic', partition: 0 }, request({ topics: ['orders'], partition: 0 })],
    ['latest', { strategy: 'LATEST', offset: 5 }, request({ strategy: 'LATEST' })],
    ['an offset', { strategy: 'OFFSET', offset: 42 }, request({ strategy: 'OFFSET', offset: 42 })],
    ['offset 0', { strategy: 'OFFSET', offset: 0 }, request({ strategy: 'OFFSET', offset: 0 })],
    ['a shift', { strategy: 'SHIFT_BY' }, request({ strategy: 'SHIFT_BY', shiftBy: -100 })],
    ['a forward shift', { strategy: 'SHIFT_BY', shiftBy: 7 }, request({ strategy: 'SHIFT_BY', shiftBy: 7 })],
    [
      'a local date and time',
      { strategy: 'TIMESTAMP' },
      request({ strategy: 'TIMESTAMP', timestamp: new Date(2026, 2, 4, 5, 6).getTime() }),
    ],
    ['one topic left empty', { scope: 'topic', topic: '   ' }, { error: 'Choose a topic.' }],
    ['no offset', { strategy: 'OFFSET' }, { error: 'Enter an offset of 0 or more.' }],
    ['a negative offset', { strategy: 'OFFSET', offset: -1 }, { error: 'Enter an offset of 0 or more.' }],
    ['an emptied date', { strategy: 'TIMESTAMP', timestamp: '' }, { error: 'Enter a valid date and time.' }],
    ['a day the month lacks', { strategy: 'TIMESTAMP', timestamp: '2026-02-30T10:00' }, { error: 'Enter a valid date and time.' }],
    ['no shift', { strategy: 'SHIFT_BY', shiftBy: null }, { error: 'Enter a non-zero amount to shift by.' }],
    ['a shift of 0', { strategy: 'SHIFT_BY', shiftBy: 0 }, { error: 'Enter a non-zero amount to shift by.' }],
  ])('builds %s', (_case, fields, built) => {
    expect(buildRequest({ ...FORM, ...fields }, true)).toEqual(built);
  });

  it('checks the topic before the strategy field', () => {
    expect(buildRequest({ ...FORM, scope: 'topic', topic: '', strategy: 'OFFSET' }, true)).toEqual({ error: 'Choose a topic.' });
  });

  it('carries the dry-run flag, so preview and apply differ only there', () => {
    const form: ResetForm = { ...FORM, scope: 'topic', strategy: 'SHIFT_BY', shiftBy: 3 };
    const preview = buildRequest(form, true);
    const apply = buildRequest(form, false);
    expect(apply).toEqual({ request: { ...(preview as { request: ResetOffsetsRequest }).request, dryRun: false } });
  });
});

describe('delta', () => {
  it.each<[number | null, number, number | null]>([
    [1000, 0, -1000],
    [0, 20, 20],
    [5, 5, 0],
    [null, 7, null],
  ])('from %s to %i is %s', (previousOffset, newOffset, change) => {
    expect(delta({ topic: 't', partition: 0, previousOffset, newOffset })).toBe(change);
  });
});
