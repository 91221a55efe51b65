import { Dialog, DIALOG_DATA, DialogRef } from '@angular/cdk/dialog';
import { ChangeDetectionStrategy, Component, computed, inject, signal } from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';
import { FormArray, FormControl, FormGroup, ReactiveFormsModule } from '@angular/forms';
import { catchError, map, of, startWith, switchMap } from 'rxjs';
import { openDialog } from '../../shared/dialog/dialog';
import { DialogFooterComponent } from '../../shared/dialog/dialog-footer.component';
import { DialogHeaderComponent } from '../../shared/dialog/dialog-header.component';
import { DialogSend } from '../../shared/dialog/dialog-send';
import { IconComponent } from '../../shared/icon/icon.component';
import { searchText } from '../../shared/search/search-debounce';
import { TopicService } from '../../topics/topic.service';
import { RecordChoice } from '../message.model';
import { MessageService } from '../message.service';
import { RecordJobProgressComponent } from '../record-job/record-job-progress.component';
import { RecordJobsStore } from '../record-job/record-jobs.store';
import { republishRequest, sendSummary } from '../republish-request';
import { HeaderRowsComponent, headerRow, nameRow } from './header-rows.component';

export interface SendToTopicData {
  clusterId: string;
  topicName: string;
  choice: RecordChoice;
}

/** How many topics the target list shows for one search. */
export const TARGET_LIST_SIZE = 100;

export function openSendToTopic(dialog: Dialog, data: SendToTopicData) {
  return openDialog<void, SendToTopicData>(dialog, SendToTopicDialogComponent, data, { disableClose: false });
}

/**
 * Sends the chosen records again, to a topic picked from the cluster's (or the same one), with the options of
 * a republish; then follows the job with its progress and Stop until it ends.
 */
@Component({
  selector: 'app-send-to-topic-dialog',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [ReactiveFormsModule, IconComponent, DialogHeaderComponent, DialogFooterComponent, RecordJobProgressComponent, HeaderRowsComponent],
  templateUrl: './send-to-topic-dialog.component.html',
  styleUrls: ['../../topics/topic-dialog.css', './send-to-topic-dialog.component.css'],
})
export class SendToTopicDialogComponent {
  private readonly ref = inject<DialogRef<void>>(DialogRef);
  private readonly messages = inject(MessageService);
  private readonly jobs = inject(RecordJobsStore);
  private readonly topicList = inject(TopicService);
  protected readonly data = inject<SendToTopicData>(DIALOG_DATA);

  protected readonly form = new FormGroup({
    find: new FormControl('', { nonNullable: true }),
    target: new FormControl('', { nonNullable: true }),
    keepPartition: new FormControl(false, { nonNullable: true }),
    keepTimestamp: new FormControl(false, { nonNullable: true }),
    add: new FormArray<ReturnType<typeof headerRow>>([]),
    remove: new FormArray<ReturnType<typeof nameRow>>([]),
  });
  protected readonly send = new DialogSend();
  protected readonly jobId = signal<string | null>(null);

  /** The cluster's topics matching the search, the dialog's own topic listed first as "the same topic". */
  protected readonly topics = toSignal(
    searchText(this.form.controls.find).pipe(
      startWith(''),
      switchMap((search) =>
        this.topicList
          .list(this.data.clusterId, search, false, 0, TARGET_LIST_SIZE)
          .pipe(
            map((page) => page.content.map((topic) => topic.name).filter((name) => name !== this.data.topicName)),
            catchError(() => of([] as string[])),
          ),
      ),
    ),
    { initialValue: [] as string[] },
  );
  private readonly target = toSignal(this.form.controls.target.valueChanges, { initialValue: '' });
  protected readonly summary = computed(() => {
    const target = this.target();
    return target === '' ? null : sendSummary(this.data.choice, target);
  });

  protected close(): void {
    this.ref.close();
  }

  protected async submit(): Promise<void> {
    const { target, keepPartition, keepTimestamp, add, remove } = this.form.getRawValue();
    if (target === '') {
      this.send.fail('Choose the topic to send the records to.');
      return;
    }
    const request = republishRequest(this.data.choice, { target, keepPartition, keepTimestamp, add, remove: remove.map((row) => row.name) });
    await this.send.run(
      () => this.messages.republish(this.data.clusterId, this.data.topicName, request),
      'Could not send the records.',
      (job) => {
        this.jobs.follow(this.data.clusterId, job, target);
        this.jobId.set(job.id);
      },
    );
  }
}
