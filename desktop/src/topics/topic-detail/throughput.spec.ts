import { OffsetSample, THROUGHPUT_WINDOW_MS, offsetSample, throughputChartData, withSample } from './throughput';

const at = (seconds: number, ends: Record<number, number>): OffsetSample => ({ time: seconds * 1000, ends });

describe('throughput', () => {
  it('keeps the samples of the last 15 minutes, in time order', () => {
    let samples: OffsetSample[] = [];
    const minutes = [0, 5, 10, 15, 16, 16, 30, 31.5];
    for (const minute of minutes) {
      samples = withSample(samples, at(minute * 60, { 0: minute }));
    }
    // 15 minutes back from the newest (31.5) is 16.5: 16 goes, a repeated time counts once.
    expect(samples.map((s) => s.time / 60_000)).toEqual([30, 31.5]);
    expect(withSample([at(0, {}), at(THROUGHPUT_WINDOW_MS / 1000, {})], at(1, {})).length).toBe(2);
  });

  it('reads the messages per second between samples, in total and per partition', () => {
    const data = throughputChartData([
      offsetSample(0, [{ partition: 1, endOffset: 100 }, { partition: 0, endOffset: 0 }]),
      at(5, { 0: 50, 1: 100 }),
      at(10, { 0: 60, 1: 125, 2: 7 }),
      // recreated: partition 0 starts over
      at(15, { 0: 3, 1: 150, 2: 17 }),
    ]);
    expect(data.total).toEqual({ times: [5000, 10000, 15000], series: [{ label: 'Messages per second', values: [10, 7, 7] }] });
    expect(data.perPartition.series).toEqual([
      { label: 'P0', values: [10, 2, null] },
      { label: 'P1', values: [0, 5, 5] },
      { label: 'P2', values: [null, null, 2] },
    ]);
    expect(throughputChartData([at(0, { 0: 1 })]).total.times).toEqual([]);
  });
});
