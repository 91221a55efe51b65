import { ChangeDetectionStrategy, Component, input } from '@angular/core';
import { CountPipe } from '../../shared/format/format.pipes';
import { MissingTopic, RecordRef } from '../message.model';

/** A redrive's skipped records: those naming a missing topic and those without the header, with how many of each. */
@Component({
  selector: 'app-skipped-records',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [CountPipe],
  template: `
    @if (missingTopic().length > 0) {
      <h3 class="eyebrow">Skipped: {{ missingTopicTotal() ?? missingTopic().length | count: 'record' }} naming a missing topic</h3>
      <ul class="skipped mono" aria-label="Records naming a missing topic">
        @for (skipped of missingTopic(); track $index) {
          <li>{{ skipped.partition }}:{{ skipped.offset }} → {{ skipped.topic }}</li>
        }
      </ul>
    }
    @if (noHeader().length > 0) {
      <h3 class="eyebrow">Skipped: {{ noHeaderTotal() ?? noHeader().length | count: 'record' }} without the header</h3>
      <ul class="skipped mono" aria-label="Records without the header">
        @for (skipped of noHeader(); track $index) {
          <li>{{ skipped.partition }}:{{ skipped.offset }}</li>
        }
      </ul>
    }
  `,
  styles: `
    :host { display: flex; flex-direction: column; gap: 6px; }
    .skipped { max-height: 120px; margin: 0; padding: 0; overflow: auto; list-style: none; font-size: var(--fs-12); }
  `,
})
export class SkippedRecordsComponent {
  readonly missingTopic = input<readonly MissingTopic[]>([]);
  readonly noHeader = input<readonly RecordRef[]>([]);
  /** How many there are; the lists hold the first ones only. */
  readonly missingTopicTotal = input<number | null | undefined>(null);
  readonly noHeaderTotal = input<number | null | undefined>(null);
}
