import { lagChartData } from './lag-chart';

describe('lagChartData', () => {
  it('draws the total and each topic over the sample times, a topic absent from a sample as a gap', () => {
    const data = lagChartData([
      { time: 1000, totalLag: 30, topics: { orders: 20, audit: 10 } },
      { time: 6000, totalLag: 25, topics: { orders: 25 } },
      { time: 11000, totalLag: 7, topics: { orders: 4, audit: 1, billing: 2 } },
    ]);
    expect(data.total).toEqual({ times: [1000, 6000, 11000], series: [{ label: 'Lag', values: [30, 25, 7] }] });
    expect(data.perTopic.series).toEqual([
      { label: 'audit', values: [10, null, 1] },
      { label: 'billing', values: [null, null, 2] },
      { label: 'orders', values: [20, 25, 4] },
    ]);
    expect(lagChartData([])).toEqual({ total: { times: [], series: [{ label: 'Lag', values: [] }] }, perTopic: { times: [], series: [] } });
  });
});
