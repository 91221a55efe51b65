import {
  ChangeDetectionStrategy,
  Component,
  ElementRef,
  OnDestroy,
  ViewEncapsulation,
  computed,
  effect,
  inject,
  input,
  untracked,
  viewChild,
} from '@angular/core';
import type uPlot from 'uplot';
import { formatNumber } from '../format/format';
import { ThemeService } from '../theme/theme.service';
import { ChartData, trendSummary } from './chart-data';

/** Line colours after the first (the total, in the accent colour): told apart in both themes. */
const PALETTE = ['#d97706', '#059669', '#db2777', '#7c3aed', '#0891b2', '#65a30d', '#dc2626', '#4b5563'];
const HEIGHT = 180;

/**
 * Lines over time, drawn with uPlot (loaded with the first chart, in its own chunk). It follows the theme,
 * shows the exact figures of the time under the pointer in its legend, and says its summary in words.
 */
@Component({
  selector: 'app-time-chart',
  changeDetection: ChangeDetectionStrategy.OnPush,
  // uPlot's own elements are made outside Angular's view: its styles and ours apply unscoped, under .time-chart.
  encapsulation: ViewEncapsulation.None,
  styleUrls: ['../../../node_modules/uplot/dist/uPlot.min.css', './time-chart.component.css'],
  template: `
    <figure class="time-chart" [attr.aria-label]="title()">
      <div class="plot" #plot aria-hidden="true"></div>
      <figcaption class="chart-summary muted">{{ summary() }}</figcaption>
    </figure>
  `,
})
export class TimeChartComponent implements OnDestroy {
  private readonly theme = inject(ThemeService);
  private readonly host = inject<ElementRef<HTMLElement>>(ElementRef);
  private readonly plot = viewChild.required<ElementRef<HTMLElement>>('plot');

  readonly title = input.required<string>();
  readonly data = input.required<ChartData>();
  /** Decimal places the figures show. */
  readonly decimals = input(0);

  protected readonly summary = computed(() => trendSummary(this.data()));

  private chart: uPlot | null = null;
  private shape = '';
  private destroyed = false;
  private readonly resize =
    typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(() => this.chart?.setSize({ width: this.width(), height: HEIGHT }));

  constructor() {
    effect(() => {
      const data = this.data();
      const mode = this.theme.mode();
      untracked(() => void this.draw(data, mode));
    });
    this.resize?.observe(this.host.nativeElement);
  }

  ngOnDestroy(): void {
    this.destroyed = true;
    this.resize?.disconnect();
    this.chart?.destroy();
  }

  private width(): number {
    return Math.max(200, this.host.nativeElement.clientWidth);
  }

  private async draw(data: ChartData, mode: string): Promise<void> {
    if (typeof matchMedia !== 'function') {
      return; // uPlot reads the pixel ratio from a media query: a DOM without them (unit tests) gets the words only
    }
    const { default: UPlot } = await import('uplot');
    if (this.destroyed) {
      return;
    }
    const aligned: uPlot.AlignedData = [data.times.map((t) => t / 1000), ...data.series.map((s) => [...s.values])];
    // Same lines and theme: new figures only. Otherwise the chart is made again with the new colours or lines.
    const shape = `${mode}|${data.series.map((s) => s.label).join('\u0000')}`;
    if (this.chart && shape === this.shape) {
      this.chart.setData(aligned);
      return;
    }
    this.chart?.destroy();
    this.shape = shape;
    const style = getComputedStyle(this.host.nativeElement);
    const token = (name: string) => style.getPropertyValue(name).trim();
    const axis = { stroke: token('--text-muted'), grid: { stroke: token('--border'), width: 1 }, ticks: { stroke: token('--border'), width: 1 } };
    const decimals = this.decimals();
    const figure = (_: uPlot, value: number | null) => (value == null ? '—' : formatNumber(Number(value.toFixed(decimals))));
    this.chart = new UPlot(
      {
        width: this.width(),
        height: HEIGHT,
        cursor: { drag: { x: false, y: false } },
        legend: { live: true },
        scales: { x: { time: true } },
        axes: [axis, { ...axis, size: 64, values: (u, values) => values.map((v) => figure(u, v)) }],
        series: [
          { label: 'Time', value: (_, seconds) => (seconds == null ? '—' : new Date(seconds * 1000).toLocaleTimeString('en-GB')) },
          ...data.series.map((s, i) => ({
            label: s.label,
            stroke: i === 0 ? token('--accent') : PALETTE[(i - 1) % PALETTE.length],
            width: i === 0 ? 2 : 1.5,
            value: figure,
            spanGaps: false,
          })),
        ],
      },
      aligned,
      this.plot().nativeElement,
    );
  }
}
