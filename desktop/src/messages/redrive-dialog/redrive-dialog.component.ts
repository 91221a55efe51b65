import { Dialog, DIALOG_DATA, DialogRef } from '@angular/cdk/dialog';
import { ChangeDetectionStrategy, Component, computed, inject, signal } from '@angular/core';
import { FormControl, FormGroup, ReactiveFormsModule } from '@angular/forms';
import { firstValueFrom } from 'rxjs';
import { errorMessage } from '../../shared/api/error-body';
import { openDialog } from '../../shared/dialog/dialog';
import { DialogFooterComponent } from '../../shared/dialog/dialog-footer.component';
import { DialogHeaderComponent } from '../../shared/dialog/dialog-header.component';
import { DialogSend } from '../../shared/dialog/dialog-send';
import { CountPipe, NumberPipe } from '../../shared/format/format.pipes';
import { SpinnerComponent } from '../../shared/spinner/spinner.component';
import { RedrivePlan, RepublishRequest } from '../message.model';
import { MessageService } from '../message.service';
import { RecordJobProgressComponent } from '../record-job/record-job-progress.component';
import { RecordJobsStore } from '../record-job/record-jobs.store';
import { SkippedRecordsComponent } from '../record-job/skipped-records.component';

export interface RedriveData {
  clusterId: string;
  topicName: string;
}

export function openRedrive(dialog: Dialog, data: RedriveData) {
  return openDialog<void, RedriveData>(dialog, RedriveDialogComponent, data);
}

/** Every record of the topic, each to the topic its header names, as it stood. */
export function redriveRequest(header: string): RepublishRequest {
  return { query: {}, targetFromHeader: header, keepPartition: false, keepTimestamp: false, headers: { add: [], remove: [] } };
}

/** The plan's targets as rows, the most records first, then by name. */
export function planRows(plan: RedrivePlan): { topic: string; count: number }[] {
  return Object.entries(plan.targets)
    .map(([topic, count]) => ({ topic, count }))
    .sort((a, b) => b.count - a.count || a.topic.localeCompare(b.topic));
}

/**
 * Sends a dead-letter topic's records back to the topic each names in a header: the header's name, then a dry
 * run that shows where the records would go and which it would skip, then the real run as a followed job.
 */
@Component({
  selector: 'app-redrive-dialog',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [ReactiveFormsModule, NumberPipe, CountPipe, SpinnerComponent, DialogHeaderComponent, DialogFooterComponent, RecordJobProgressComponent, SkippedRecordsComponent],
  templateUrl: './redrive-dialog.component.html',
  styleUrls: ['../../topics/topic-dialog.css', './redrive-dialog.component.css'],
})
export class RedriveDialogComponent {
  private readonly ref = inject<DialogRef<void>>(DialogRef);
  private readonly messages = inject(MessageService);
  private readonly jobs = inject(RecordJobsStore);
  protected readonly data = inject<RedriveData>(DIALOG_DATA);

  protected readonly form = new FormGroup({ header: new FormControl('', { nonNullable: true }) });
  private readonly header = this.form.controls.header;
  /** The dry run's answer, for the header name it was asked with. */
  protected readonly plan = signal<{ header: string; plan: RedrivePlan } | null>(null);
  protected readonly planning = signal(false);
  protected readonly planError = signal<string | null>(null);
  protected readonly send = new DialogSend();
  protected readonly jobId = signal<string | null>(null);
  protected readonly rows = computed(() => {
    const shown = this.plan();
    return shown ? planRows(shown.plan) : [];
  });
  protected readonly total = computed(() => this.rows().reduce((sum, row) => sum + row.count, 0));

  constructor() {
    // The table answers for the name it was asked with; another name needs its own dry run.
    this.header.valueChanges.subscribe(() => this.plan.set(null));
  }

  protected close(): void {
    this.ref.close();
  }

  protected async dryRun(): Promise<void> {
    const header = this.header.value.trim();
    if (header === '') {
      this.planError.set('Enter the name of the header that names each record’s topic.');
      return;
    }
    this.planning.set(true);
    this.planError.set(null);
    try {
      const plan = await firstValueFrom(this.messages.redrivePlan(this.data.clusterId, this.data.topicName, redriveRequest(header)));
      this.plan.set({ header, plan });
    } catch (failure) {
      this.planError.set(errorMessage(failure, 'Could not read where the records would go.'));
    } finally {
      this.planning.set(false);
    }
  }

  protected async submit(): Promise<void> {
    const shown = this.plan();
    if (!shown) {
      this.send.fail('Run the dry run first, to see where the records go.');
      return;
    }
    await this.send.run(
      () => this.messages.republish(this.data.clusterId, this.data.topicName, redriveRequest(shown.header)),
      'Could not start the redrive.',
      (job) => {
        this.jobs.follow(this.data.clusterId, job, `the topics their “${shown.header}” header names`);
        this.jobId.set(job.id);
      },
    );
  }
}
