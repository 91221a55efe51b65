import { quotaChange } from './quota-change';

describe('quotaChange', () => {
  it.each([
    ['a new value', {}, { producer_byte_rate: '1024' }, { set: { producer_byte_rate: 1024 }, remove: [] }],
    ['an unchanged value', { producer_byte_rate: 1024 }, { producer_byte_rate: ' 1024 ' }, { set: {}, remove: [] }],
    ['a cleared value', { producer_byte_rate: 1024 }, { producer_byte_rate: '' }, { set: {}, remove: ['producer_byte_rate'] }],
    ['a field never set and left empty', {}, { request_percentage: '' }, { set: {}, remove: [] }],
    ['a fraction', { request_percentage: 10 }, { request_percentage: '12.5' }, { set: { request_percentage: 12.5 }, remove: [] }],
  ])('turns %s into the change to send', (_case, values, drafts, change) => {
    expect(quotaChange(values, drafts)).toEqual(change);
  });

  it.each(['0', '-5', 'fast', 'Infinity'])('refuses “%s” with a sentence', (text) => {
    expect(quotaChange({}, { consumer_byte_rate: text })).toBe('The quota “consumer_byte_rate” must be a number above 0.');
  });
});
