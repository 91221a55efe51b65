import { ChartData, trendSummary } from './chart-data';

const MIN = 60_000;

function lag(values: (number | null)[], step = MIN): ChartData {
  return { times: values.map((_, i) => i * step), series: [{ label: 'Lag', values }] };
}

describe('trendSummary', () => {
  it.each([
    [lag([2057, 1800, 1234], 7.5 * MIN), 'Lag 1,234, down 40 % in 15 minutes'],
    [lag([100, 150], MIN), 'Lag 150, up 50 % in 1 minute'],
    [lag([100, 100, 100], 10_000), 'Lag 100, no change in 20 seconds'],
    [lag([0, 0]), 'Lag 0, no change in 1 minute'],
    [lag([0, 42], 5 * MIN), 'Lag 42, up from 0 in 5 minutes'],
    [lag([null, 10, null, 5]), 'Lag 5, down 50 % in 2 minutes'],
    [lag([7]), 'Lag 7'],
    [lag([]), 'Lag: no samples yet'],
    [{ times: [0, 5000], series: [{ label: 'Messages per second', values: [3.5, 12.25] }] }, 'Messages per second 12.25, up 250 % in 5 seconds'],
  ])('says %j as “%s”', (data, said) => {
    expect(trendSummary(data)).toBe(said);
  });
});
