import { ChangeDetectionStrategy, Component, Signal, computed, inject, input, signal } from '@angular/core';
import { FormControl, FormGroup, ReactiveFormsModule } from '@angular/forms';
import { downloadFrom } from '../../shared/download/download-from';
import { ShellDownload, ShellDownloads } from '../../shared/download/shell-downloads';
import { NumberPipe } from '../../shared/format/format.pipes';
import { LOCAL_DATE_TIME_PLACEHOLDER } from '../../shared/format/local-time';
import { IconComponent } from '../../shared/icon/icon.component';
import { SearchDirection } from '../message.model';
import { MessageService } from '../message.service';
import { ExportFormat, searchQuery } from '../search-query';
import { CelFieldComponent } from './cel-field.component';
import { shellExportNote } from './export-note';
import { MessageSearchStore } from './message-search.store';

/** The most matches one search may ask for, as the agent allows. */
export const SEARCH_LIMIT_MAX = 10_000;

/** The search row of the message browser: the query, its progress and Stop, and the export of the same query. */
@Component({
  selector: 'app-message-search',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [ReactiveFormsModule, IconComponent, NumberPipe, CelFieldComponent],
  templateUrl: './message-search.component.html',
  styleUrl: './message-search.component.css',
})
export class MessageSearchComponent {
  protected readonly store = inject(MessageSearchStore);
  private readonly messages = inject(MessageService);
  private readonly shellDownloads = inject(ShellDownloads);

  readonly clusterId = input.required<string>();
  readonly topicName = input.required<string>();

  protected readonly limitMax = SEARCH_LIMIT_MAX;
  protected readonly dateTimePlaceholder = LOCAL_DATE_TIME_PLACEHOLDER;
  protected readonly form = new FormGroup({
    text: new FormControl('', { nonNullable: true }),
    key: new FormControl('', { nonNullable: true }),
    from: new FormControl('', { nonNullable: true }),
    to: new FormControl('', { nonNullable: true }),
    direction: new FormControl<SearchDirection>('FORWARD', { nonNullable: true }),
    limit: new FormControl<number | null>(500),
    format: new FormControl<ExportFormat>('ndjson', { nonNullable: true }),
  });
  protected readonly filter = signal('');
  protected readonly exported = signal<string | null>(null);
  /** An export the desktop shell writes: its format and the download as the shell reports it. */
  private readonly shellExport = signal<{ format: string; download: Signal<ShellDownload | null> } | null>(null);
  protected readonly exportNote = computed(() => {
    const started = this.shellExport();
    return started ? shellExportNote(started.format, started.download()) : null;
  });
  protected readonly exportRunning = computed(() => this.shellExport()?.download()?.state === 'running');

  /** A refusal that names the filter goes under the filter field; any other under the row. */
  protected readonly filterError = computed(() => {
    const refusal = this.store.refusal();
    return refusal && /filter/i.test(refusal) ? refusal : null;
  });
  protected readonly rowError = computed(() => {
    const refusal = this.store.refusal();
    return (refusal && !this.filterError() ? refusal : null) ?? this.store.failure();
  });
  /** The chosen partition of a key search, as the agent's progress shows it. */
  protected readonly keyPartition = computed(() => {
    const partitions = this.store.progress()?.partitions ?? [];
    return this.store.query()?.key && partitions.length === 1 ? partitions[0].partition : null;
  });
  protected readonly percent = computed(() => {
    const fraction = this.store.fraction();
    return fraction === null ? null : Math.floor(fraction * 100);
  });

  constructor() {
    this.form.valueChanges.subscribe(() => this.store.clearRefusal());
  }

  protected setFilter(text: string): void {
    this.filter.set(text);
    this.store.clearRefusal();
  }

  protected search(): void {
    if (this.store.running()) return;
    this.exported.set(null);
    this.store.start(this.clusterId(), this.topicName(), this.query());
  }

  protected stop(): void {
    this.store.stop();
  }

  /** Saves every match of the query as it stands, once the agent has shown it accepts the query. */
  protected async exportMatches(): Promise<void> {
    const [clusterId, topicName, query, format] = [this.clusterId(), this.topicName(), this.query(), this.form.controls.format.value];
    this.exported.set(null);
    this.shellExport.set(null);
    this.store.clearRefusal();
    const refusal = await this.messages.exportRefusal(clusterId, topicName, query, format);
    if (refusal !== null) {
      this.store.refuse(refusal);
      return;
    }
    const url = this.messages.exportUrl(clusterId, topicName, query, format);
    if (this.shellDownloads.available) {
      // The shell writes the file as it streams and reports its bytes; it can also stop it.
      this.shellExport.set({ format: format.toUpperCase(), download: this.shellDownloads.start(url) });
      return;
    }
    downloadFrom(url);
    this.exported.set(format.toUpperCase());
  }

  protected stopExport(): void {
    const download = this.shellExport()?.download();
    if (download) void this.shellDownloads.cancel(download.id);
  }

  private query() {
    const { text, key, from, to, direction, limit } = this.form.getRawValue();
    return searchQuery({ text, key, filter: this.filter(), from, to, direction, limit });
  }
}
