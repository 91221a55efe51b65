import { Dialog, DIALOG_DATA, DialogRef } from '@angular/cdk/dialog';
import { ChangeDetectionStrategy, Component, DestroyRef, computed, inject, signal } from '@angular/core';
import { FormControl, FormGroup, ReactiveFormsModule } from '@angular/forms';
import { errorMessage } from '../../shared/api/error-body';
import { Upload, wasAborted } from '../../shared/api/upload';
import { openDialog } from '../../shared/dialog/dialog';
import { DialogFooterComponent } from '../../shared/dialog/dialog-footer.component';
import { DialogHeaderComponent } from '../../shared/dialog/dialog-header.component';
import { BytesPipe, CountPipe, NumberPipe } from '../../shared/format/format.pipes';
import { IconComponent } from '../../shared/icon/icon.component';
import { ToastService } from '../../shared/toast/toast.service';
import { formatCount } from '../../shared/format/format';
import { ImportResult } from '../message.model';
import { MessageService } from '../message.service';

export interface ImportFileData {
  clusterId: string;
  topicName: string;
}

export function openImportFile(dialog: Dialog, data: ImportFileData) {
  return openDialog<void, ImportFileData>(dialog, ImportFileDialogComponent, data);
}

/**
 * Writes the records of a file to the topic: an export's NDJSON, or one plain value a line. The file goes up
 * as it is read from disk, with the bytes sent and Stop; the end shows the counts and the failed lines.
 */
@Component({
  selector: 'app-import-file-dialog',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [ReactiveFormsModule, IconComponent, NumberPipe, BytesPipe, CountPipe, DialogHeaderComponent, DialogFooterComponent],
  templateUrl: './import-file-dialog.component.html',
  styleUrls: ['../../topics/topic-dialog.css', './import-file-dialog.component.css'],
})
export class ImportFileDialogComponent {
  private readonly ref = inject<DialogRef<void>>(DialogRef);
  private readonly messages = inject(MessageService);
  private readonly toasts = inject(ToastService);
  protected readonly data = inject<ImportFileData>(DIALOG_DATA);

  protected readonly options = new FormGroup({
    keepPartition: new FormControl(false, { nonNullable: true }),
    values: new FormControl(false, { nonNullable: true }),
  });
  protected readonly file = signal<File | null>(null);
  /** Bytes sent of the file's size, while it goes up. */
  protected readonly sent = signal(0);
  protected readonly total = signal(0);
  protected readonly running = signal(false);
  protected readonly result = signal<ImportResult | null>(null);
  protected readonly error = signal<string | null>(null);
  protected readonly stopped = signal(false);
  /** All bytes are up: the agent is writing the last records and waits for Kafka's acknowledgements. */
  protected readonly writing = computed(() => this.running() && this.total() > 0 && this.sent() >= this.total());
  private upload: Upload<ImportResult> | null = null;

  constructor() {
    // Plain values name no partition to keep.
    this.options.controls.values.valueChanges.subscribe((values) => {
      const keep = this.options.controls.keepPartition;
      if (values) keep.disable();
      else keep.enable();
    });
    // A dialog closed mid-upload takes the upload with it; what was acknowledged stays written.
    inject(DestroyRef).onDestroy(() => this.upload?.abort());
  }

  protected choose(event: Event): void {
    const input = event.target as HTMLInputElement;
    this.file.set(input.files?.[0] ?? null);
    this.result.set(null);
    this.error.set(null);
    this.stopped.set(false);
  }

  protected close(): void {
    this.ref.close();
  }

  protected async start(): Promise<void> {
    const file = this.file();
    if (this.running()) return;
    if (!file) {
      this.error.set('Choose a file to import.');
      return;
    }
    const { clusterId, topicName } = this.data;
    this.running.set(true);
    this.stopped.set(false);
    this.result.set(null);
    this.error.set(null);
    this.sent.set(0);
    this.total.set(file.size);
    const upload = this.messages.importFile(clusterId, topicName, file, this.options.getRawValue(), (sent, total) => {
      this.sent.set(sent);
      this.total.set(total);
    });
    this.upload = upload;
    try {
      const result = await upload.done;
      this.result.set(result);
      const written = formatCount(result.written, 'record');
      if (result.failed > 0) {
        this.toasts.error('Import ended with failures', `${written} written to ${topicName}; ${formatCount(result.failed, 'line')} failed`);
      } else {
        this.toasts.success('File imported', `${written} written to ${topicName}`);
      }
    } catch (failure) {
      if (wasAborted(failure)) {
        this.stopped.set(true);
      } else {
        this.error.set(errorMessage(failure, 'Could not import the file.'));
      }
    } finally {
      this.upload = null;
      this.running.set(false);
    }
  }

  protected stop(): void {
    this.upload?.abort();
  }
}
