import { Dialog, DIALOG_DATA, DialogRef } from '@angular/cdk/dialog';
import { ChangeDetectionStrategy, Component, computed, inject, signal } from '@angular/core';
import { Observable, firstValueFrom } from 'rxjs';
import { ConsumerGroupService } from '../../consumer-groups/consumer-group.service';
import { openDialog } from '../../shared/dialog/dialog';
import { DialogFooterComponent } from '../../shared/dialog/dialog-footer.component';
import { DialogHeaderComponent } from '../../shared/dialog/dialog-header.component';
import { DialogSend } from '../../shared/dialog/dialog-send';
import { NumberPipe } from '../../shared/format/format.pipes';
import { ToastService } from '../../shared/toast/toast.service';
import { PartitionDetail } from '../topic.model';
import { TopicService } from '../topic.service';

export interface DeleteRecordsData {
  clusterId: string;
  topicName: string;
  partition: PartitionDetail;
}

/** Emits true after records were deleted, undefined when cancelled. */
export function openDeleteRecords(dialog: Dialog, data: DeleteRecordsData): Observable<boolean | undefined> {
  return openDialog<boolean, DeleteRecordsData>(dialog, DeleteRecordsDialogComponent, data).closed;
}

/**
 * "Delete records before…" one partition: the offset defaults to the end, or to a chosen group's committed
 * offset; the dialog says how many records go and needs them acknowledged as lost.
 */
@Component({
  selector: 'app-delete-records-dialog',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [DialogHeaderComponent, DialogFooterComponent, NumberPipe],
  templateUrl: './delete-records-dialog.component.html',
  styleUrls: ['../topic-dialog.css'],
})
export class DeleteRecordsDialogComponent {
  private readonly ref = inject<DialogRef<boolean>>(DialogRef);
  private readonly topics = inject(TopicService);
  private readonly groups = inject(ConsumerGroupService);
  private readonly toasts = inject(ToastService);
  protected readonly data = inject<DeleteRecordsData>(DIALOG_DATA);
  protected readonly p = this.data.partition;

  protected readonly groupIds = signal<string[]>([]);
  protected readonly offsetText = signal(String(this.p.endOffset));
  protected readonly understood = signal(false);
  protected readonly send = new DialogSend();

  protected readonly offset = computed(() => {
    const text = this.offsetText().trim();
    const value = Number(text);
    return text !== '' && Number.isInteger(value) ? value : null;
  });
  protected readonly inRange = computed(() => {
    const offset = this.offset();
    return offset !== null && offset >= this.p.beginningOffset && offset <= this.p.endOffset;
  });
  /** How many offsets go: an upper bound of the records, as compaction and transaction markers take offsets too. */
  protected readonly lost = computed(() => (this.inRange() ? this.offset()! - this.p.beginningOffset : 0));

  constructor() {
    this.groups.forTopic(this.data.clusterId, this.data.topicName).subscribe({
      next: (found) => this.groupIds.set(found.groups.map((g) => g.groupId)),
      error: () => this.groupIds.set([]),
    });
  }

  protected close(): void {
    this.ref.close();
  }

  /** The end, or the chosen group's committed offset on this partition. */
  protected async startFrom(choice: string): Promise<void> {
    if (choice === '') {
      this.offsetText.set(String(this.p.endOffset));
      return;
    }
    try {
      const group = await firstValueFrom(this.groups.get(this.data.clusterId, choice));
      const committed = group.partitions.find((gp) => gp.topic === this.data.topicName && gp.partition === this.p.partition);
      if (committed?.committedOffset == null) {
        this.send.fail(`The group “${choice}” has no committed offset on partition ${this.p.partition}.`);
        return;
      }
      this.send.fail('');
      this.offsetText.set(String(committed.committedOffset));
    } catch {
      // The interceptor's toast tells the reason; the offset stays as it was.
    }
  }

  protected async submit(): Promise<void> {
    const offset = this.offset();
    if (offset === null || !this.inRange()) {
      this.send.fail(`Enter an offset from ${this.p.beginningOffset} to ${this.p.endOffset}.`);
      return;
    }
    if (!this.understood()) {
      this.send.fail('Tick the box to confirm that these records are lost.');
      return;
    }
    const { clusterId, topicName } = this.data;
    await this.send.run(
      () => this.topics.deleteRecords(clusterId, topicName, { [this.p.partition]: offset }),
      'Could not delete the records.',
      (answer) => {
        this.toasts.success('Records deleted', `${topicName} P${this.p.partition} now starts at ${answer[String(this.p.partition)]}`);
        this.ref.close(true);
      },
    );
  }
}
