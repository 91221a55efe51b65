import { ChangeDetectionStrategy, Component, computed, effect, inject, input, signal, untracked } from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';
import { FormControl, FormGroup, ReactiveFormsModule } from '@angular/forms';
import { Router, RouterLink } from '@angular/router';
import { Dialog } from '@angular/cdk/dialog';
import { WriteActionDirective } from '../../clusters/write-action.directive';
import { saveText } from '../../shared/download/save-text';
import { EmptyStateComponent } from '../../shared/empty-state/empty-state.component';
import { CountPipe, NumberPipe } from '../../shared/format/format.pipes';
import { formatCount } from '../../shared/format/format';
import { IconComponent } from '../../shared/icon/icon.component';
import { SpinnerComponent } from '../../shared/spinner/spinner.component';
import { ToastService } from '../../shared/toast/toast.service';
import { browseQuery } from '../browse-query';
import { JsonViewerComponent } from '../json-viewer/json-viewer.component';
import { MessageRecord, POSITIONS, Position, RecordChoice, recordId } from '../message.model';
import { produceDraft } from '../produce-draft';
import { openSendToTopic } from '../send-to-topic-dialog/send-to-topic-dialog.component';
import { LOCAL_DATE_TIME_PLACEHOLDER } from '../../shared/format/local-time';
import { fullTimestamp, isTombstone, rowPreview, rowTime, valueFileName } from '../record-format';
import { hasDecoded, shownSide } from '../record-schema';
import { MessageBrowserStore } from './message-browser.store';
import { TooltipDirective } from '../../shared/tooltip/tooltip.directive';
import { SegmentTab, SegmentTabsComponent } from '../../shared/tabs/segment-tabs.component';
import { MessageSearchComponent } from '../message-search/message-search.component';
import { MessageSearchStore } from '../message-search/message-search.store';

export type BrowserMode = 'browse' | 'search';

/** Reads a topic's records from a chosen position, or follows it live, and shows the one selected. */
@Component({
  selector: 'app-message-browser',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [
    ReactiveFormsModule,
    RouterLink,
    IconComponent,
    SpinnerComponent,
    EmptyStateComponent,
    NumberPipe,
    CountPipe,
    JsonViewerComponent,
    TooltipDirective,
    SegmentTabsComponent,
    MessageSearchComponent,
    WriteActionDirective,
  ],
  providers: [MessageBrowserStore, MessageSearchStore],
  templateUrl: './message-browser.component.html',
  styleUrl: './message-browser.component.css',
})
export class MessageBrowserComponent {
  protected readonly store = inject(MessageBrowserStore);
  protected readonly search = inject(MessageSearchStore);
  private readonly toasts = inject(ToastService);
  private readonly router = inject(Router);
  private readonly dialog = inject(Dialog);

  readonly clusterId = input.required<string>();
  readonly topicName = input.required<string>();

  protected readonly modes: readonly SegmentTab<BrowserMode>[] = [
    { id: 'browse', label: 'Browse' },
    { id: 'search', label: 'Search' },
  ];
  protected readonly mode = signal<BrowserMode>('browse');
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
  /** The records on screen: the browse's or the search's matches, in the same table and viewer. */
  protected readonly records = computed(() => (this.mode() === 'search' ? this.search.matches() : this.store.records()));
  protected readonly selected = computed(() => (this.mode() === 'search' ? this.search.selected() : this.store.selected()));
  protected readonly selectedId = computed(() => {
    const selected = this.selected();
    return selected ? recordId(selected) : null;
  });

  /** What the boxes (or "all matches") chose, to act on. */
  protected readonly choice = computed((): RecordChoice | null => {
    if (this.mode() === 'search') return this.search.choice();
    const records = this.store.checkedItems().map(({ partition, offset }) => ({ partition, offset }));
    return records.length > 0 ? { records } : null;
  });
  protected readonly pageChecked = computed(() => {
    const records = this.records();
    return this.mode() === 'search' ? this.search.allChecked(records) : this.store.allChecked(records);
  });
  protected readonly somePageChecked = computed(() => (this.mode() === 'search' ? this.search.checkedCount() : this.store.checkedCount()) > 0);

  /** Off: values written through a schema registry are shown as their decoded JSON. */
  protected readonly raw = signal(false);
  protected readonly canDecode = computed(() => hasDecoded(this.records()));
  protected readonly shownKey = computed(() => this.shown('key'));
  protected readonly shownValue = computed(() => this.shown('value'));

  protected readonly recordId = recordId;
  protected readonly shownSide = shownSide;
  protected readonly rowTime = rowTime;
  protected readonly isTombstone = isTombstone;
  protected readonly dateTimePlaceholder = LOCAL_DATE_TIME_PLACEHOLDER;
  protected readonly fullTimestamp = fullTimestamp;
  protected readonly rowPreview = rowPreview;

  constructor() {
    // A new topic (or cluster) starts over: no stream, no records, a fresh read with the form as it stands.
    effect(() => {
      this.clusterId();
      this.topicName();
      untracked(() => {
        this.store.reset();
        this.search.reset();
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
    if (this.mode() === 'search') {
      this.search.select(record);
    } else {
      this.store.select(record);
    }
  }

  /** Search and the live tail do not run side by side: a switch stops what the mode left behind. */
  protected showMode(mode: BrowserMode): void {
    if (mode === this.mode()) return;
    if (mode === 'search') {
      this.store.stopLive();
    } else {
      this.search.stop();
    }
    this.mode.set(mode);
  }

  protected isChecked(record: MessageRecord): boolean {
    return this.mode() === 'search' ? this.search.isChecked(record) : this.store.isChecked(record);
  }

  protected check(record: MessageRecord): void {
    if (this.mode() === 'search') this.search.check(record);
    else this.store.toggleChecked(record);
  }

  protected checkPage(): void {
    if (this.mode() === 'search') this.search.checkPage(this.records());
    else this.store.toggleAll(this.records());
  }

  protected clearChoice(): void {
    if (this.mode() === 'search') this.search.clearChoice();
    else this.store.clearChecked();
  }

  /** "3 records chosen", "All 1,234 matches chosen", or every match of a search of unknown size. */
  protected choiceText(choice: RecordChoice): string {
    if ('records' in choice) return `${formatCount(choice.records.length, 'record')} chosen`;
    return choice.count === null ? 'Every match of the search chosen' : `All ${formatCount(choice.count, 'match', 'matches')} chosen`;
  }

  protected sendToTopic(): void {
    const choice = this.choice();
    if (choice) openSendToTopic(this.dialog, { clusterId: this.clusterId(), topicName: this.topicName(), choice });
  }

  /** Opens the producer with this record's key, value, headers and partition, to change and send. */
  protected editAndSend(record: MessageRecord): void {
    void this.router.navigate(['/clusters', this.clusterId(), 'topics', this.topicName(), 'produce'], { state: { draft: produceDraft(record) } });
  }

  protected toggleRaw(): void {
    this.raw.update((raw) => !raw);
  }

  /** Up and Down (and Home, End) move the selection through the list, and the focus with it. */
  protected moveSelection(event: KeyboardEvent): void {
    const records = this.records();
    const at = records.findIndex((record) => recordId(record) === this.selectedId());
    const next = { ArrowDown: at + 1, ArrowUp: at - 1, Home: 0, End: records.length - 1 }[event.key];
    if (next === undefined || next < 0 || next >= records.length) {
      return;
    }
    event.preventDefault();
    this.select(records[next]);
    const rows = (event.currentTarget as HTMLElement).querySelectorAll<HTMLButtonElement>('button.row');
    rows[next]?.focus();
    rows[next]?.scrollIntoView({ block: 'nearest' });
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
    const record = this.selected();
    if (record) {
      saveText(valueFileName(this.topicName(), record), this.shownValue()?.text ?? '');
    }
  }

  private shown(side: 'key' | 'value') {
    const record = this.selected();
    return record ? shownSide(record, side, this.raw()) : null;
  }
}
