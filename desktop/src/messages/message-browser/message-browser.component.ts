import { ChangeDetectionStrategy, Component, computed, effect, inject, input, signal, untracked } from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';
import { FormControl, FormGroup, ReactiveFormsModule } from '@angular/forms';
import { RouterLink } from '@angular/router';
import { saveText } from '../../shared/download/save-text';
import { EmptyStateComponent } from '../../shared/empty-state/empty-state.component';
import { NumberPipe } from '../../shared/format/format.pipes';
import { IconComponent } from '../../shared/icon/icon.component';
import { SpinnerComponent } from '../../shared/spinner/spinner.component';
import { ToastService } from '../../shared/toast/toast.service';
import { browseQuery } from '../browse-query';
import { JsonViewerComponent } from '../json-viewer/json-viewer.component';
import { MessageRecord, POSITIONS, Position, recordId } from '../message.model';
import { clockTime, fullTimestamp, rowPreview, valueFileName } from '../record-format';
import { hasDecoded, shownSide } from '../record-schema';
import { MessageBrowserStore } from './message-browser.store';
import { TooltipDirective } from '../../shared/tooltip/tooltip.directive';

/** Reads a topic's records from a chosen position, or follows it live, and shows the one selected. */
@Component({
  selector: 'app-message-browser',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [ReactiveFormsModule, RouterLink, IconComponent, SpinnerComponent, EmptyStateComponent, NumberPipe, JsonViewerComponent, TooltipDirective],
  providers: [MessageBrowserStore],
  templateUrl: './message-browser.component.html',
  styleUrl: './message-browser.component.css',
})
export class MessageBrowserComponent {
  protected readonly store = inject(MessageBrowserStore);
  private readonly toasts = inject(ToastService);

  readonly clusterId = input.required<string>();
  readonly topicName = input.required<string>();

  protected readonly positions = POSITIONS;
  protected readonly form = new FormGroup({
    position: new FormControl<Position>('LATEST', { nonNullable: true }),
    partition: new FormControl<number | null>(null),
    offset: new FormControl<number | null>(null),
    timestamp: new FormControl('', { nonNullable: true }),
    limit: new FormControl<number | null>(100),
  });

  private readonly position = toSignal(this.form.controls.position.valueChanges, { initialValue: this.form.controls.position.value });
  protected readonly showOffset = computed(() => this.position() === 'OFFSET');
  protected readonly showTimestamp = computed(() => this.position() === 'TIMESTAMP');
  protected readonly selectedId = computed(() => {
    const selected = this.store.selected();
    return selected ? recordId(selected) : null;
  });

  /** Off: values written through a schema registry are shown as their decoded JSON. */
  protected readonly raw = signal(false);
  protected readonly canDecode = computed(() => hasDecoded(this.store.records()));
  protected readonly shownKey = computed(() => this.shown('key'));
  protected readonly shownValue = computed(() => this.shown('value'));

  protected readonly recordId = recordId;
  protected readonly shownSide = shownSide;
  protected readonly clockTime = clockTime;
  protected readonly fullTimestamp = fullTimestamp;
  protected readonly rowPreview = rowPreview;

  constructor() {
    // A new topic (or cluster) starts over: no stream, no records, a fresh read with the form as it stands.
    effect(() => {
      this.clusterId();
      this.topicName();
      untracked(() => {
        this.store.reset();
        this.load();
      });
    });
  }

  protected load(): void {
    void this.store.load(this.clusterId(), this.topicName(), browseQuery(this.form.getRawValue()));
  }

  protected toggleLive(): void {
    if (this.store.live()) {
      this.store.stopLive();
      this.load();
    } else {
      this.store.startLive(this.clusterId(), this.topicName(), this.form.controls.partition.value);
    }
  }

  protected select(record: MessageRecord): void {
    this.store.select(record);
  }

  protected toggleRaw(): void {
    this.raw.update((raw) => !raw);
  }

  protected async copyValue(): Promise<void> {
    const text = this.shownValue()?.text ?? '';
    try {
      await navigator.clipboard.writeText(text);
    } catch {
      return; // A refused write shows nothing.
    }
    this.toasts.success('Copied to clipboard');
  }

  protected download(): void {
    const record = this.store.selected();
    if (record) {
      saveText(valueFileName(this.topicName(), record), this.shownValue()?.text ?? '');
    }
  }

  private shown(side: 'key' | 'value') {
    const record = this.store.selected();
    return record ? shownSide(record, side, this.raw()) : null;
  }
}
