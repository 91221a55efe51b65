import { ChartData } from '../shared/chart/chart-data';
import { LagSample } from './consumer-group.model';

/** The total lag and each topic's, over the samples' times; topics in name order, a topic missing from a sample has no point there. */
export function lagChartData(samples: readonly LagSample[]): { total: ChartData; perTopic: ChartData } {
  const times = samples.map((sample) => sample.time);
  const topics = [...new Set(samples.flatMap((sample) => Object.keys(sample.topics)))].sort();
  return {
    total: { times, series: [{ label: 'Lag', values: samples.map((sample) => sample.totalLag) }] },
    perTopic: {
      times,
      series: topics.map((topic) => ({ label: topic, values: samples.map((sample) => sample.topics[topic] ?? null) })),
    },
  };
}
