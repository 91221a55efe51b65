import { formatNumber } from '../format/format';

/** A line of a time chart: its name and a value per time (null where it has none). */
export interface ChartSeries {
  label: string;
  values: readonly (number | null)[];
}

/** Times in epoch milliseconds, and the lines drawn over them; the first line is the total. */
export interface ChartData {
  times: readonly number[];
  series: readonly ChartSeries[];
}

/**
 * The chart said in words, for a screen reader and as its caption: "Lag 1,234, down 40 % in 15 minutes".
 * The change runs from the first sample to the last of the first line; "no change" when they are equal,
 * and only the last value when there is one sample or the first is 0.
 */
export function trendSummary(data: ChartData): string {
  const line = data.series[0];
  const points = data.times.map((time, i) => [time, line?.values[i] ?? null] as const).filter(([, value]) => value !== null) as [number, number][];
  if (line === undefined || points.length === 0) {
    return `${line?.label ?? 'Chart'}: no samples yet`;
  }
  const [firstTime, first] = points[0];
  const [lastTime, last] = points[points.length - 1];
  const now = `${line.label} ${formatNumber(last)}`;
  if (points.length === 1 || first === 0 && last === 0) {
    return points.length === 1 ? now : `${now}, no change in ${span(lastTime - firstTime)}`;
  }
  if (first === 0) {
    return `${now}, up from 0 in ${span(lastTime - firstTime)}`;
  }
  const change = Math.round(((last - first) / first) * 100);
  if (change === 0) {
    return `${now}, no change in ${span(lastTime - firstTime)}`;
  }
  return `${now}, ${change > 0 ? 'up' : 'down'} ${formatNumber(Math.abs(change))} % in ${span(lastTime - firstTime)}`;
}

/** "15 minutes", "1 minute", "40 seconds". */
function span(millis: number): string {
  const minutes = Math.round(millis / 60_000);
  if (minutes >= 1) {
    return minutes === 1 ? '1 minute' : `${minutes} minutes`;
  }
  const seconds = Math.round(millis / 1000);
  return seconds === 1 ? '1 second' : `${seconds} seconds`;
}
