import { ChartData } from '../../shared/chart/chart-data';
import { PartitionDetail } from '../topic.model';

/** How often the open topic detail samples its end offsets. */
export const SAMPLE_EVERY_MS = 5_000;
/** How far back the chart reaches; older samples are dropped. */
export const THROUGHPUT_WINDOW_MS = 15 * 60_000;

/** The end offset of each partition at one time (epoch milliseconds). */
export interface OffsetSample {
  time: number;
  ends: Record<number, number>;
}

export function offsetSample(time: number, partitions: readonly Pick<PartitionDetail, 'partition' | 'endOffset'>[]): OffsetSample {
  return { time, ends: Object.fromEntries(partitions.map((p) => [p.partition, p.endOffset])) };
}

/** The samples with the new one last, none older than the window before it; a sample not newer than the last is ignored. */
export function withSample(samples: readonly OffsetSample[], sample: OffsetSample): OffsetSample[] {
  const last = samples.at(-1);
  if (last !== undefined && sample.time <= last.time) {
    return [...samples];
  }
  return [...samples, sample].filter((s) => s.time >= sample.time - THROUGHPUT_WINDOW_MS);
}

/**
 * Messages written per second between each sample and the one before, in total and per partition (numeric
 * order). A partition that is new, or whose end went back (the topic was recreated), has no point there.
 */
export function throughputChartData(samples: readonly OffsetSample[]): { total: ChartData; perPartition: ChartData } {
  const partitions = [...new Set(samples.flatMap((s) => Object.keys(s.ends).map(Number)))].sort((a, b) => a - b);
  const times: number[] = [];
  const perPartition: (number | null)[][] = partitions.map(() => []);
  const total: (number | null)[] = [];
  for (let i = 1; i < samples.length; i++) {
    const before = samples[i - 1];
    const now = samples[i];
    const seconds = (now.time - before.time) / 1000;
    times.push(now.time);
    let sum: number | null = null;
    partitions.forEach((partition, p) => {
      const from = before.ends[partition];
      const to = now.ends[partition];
      const rate = from === undefined || to === undefined || to < from ? null : (to - from) / seconds;
      perPartition[p].push(rate);
      if (rate !== null) {
        sum = (sum ?? 0) + rate;
      }
    });
    total.push(sum);
  }
  return {
    total: { times, series: [{ label: 'Messages per second', values: total }] },
    perPartition: { times, series: partitions.map((partition, p) => ({ label: `P${partition}`, values: perPartition[p] })) },
  };
}
