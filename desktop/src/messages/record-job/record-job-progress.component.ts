import { ChangeDetectionStrategy, Component, computed, inject, input } from '@angular/core';
import { IconComponent } from '../../shared/icon/icon.component';
import { formatNumber } from '../../shared/format/format';
import { JOB_RUNNING, RecordJob } from '../message.model';
import { RecordJobsStore } from './record-jobs.store';
import { SkippedRecordsComponent } from './skipped-records.component';

const ENDS: Record<string, string> = { COMPLETED: 'Done', CANCELLED: 'Stopped', FAILED: 'Failed' };

/** "sent 12 / 1,234 · failed 0", with the skipped, a search still counting its matches, and how it ended. */
export function jobFigures(job: RecordJob): string {
  const parts = [`sent ${formatNumber(job.sent)}${job.total === null ? '' : ` / ${formatNumber(job.total)}`}`, `failed ${formatNumber(job.failed)}`];
  if (job.skipped) parts.push(`skipped ${formatNumber(job.skipped)}`);
  if (job.state === JOB_RUNNING) {
    if (job.total === null) parts.push('still finding the matches');
  } else {
    parts.push(ENDS[job.state] ?? job.state);
  }
  return parts.join(' · ');
}

/** A followed republish job: sent of total, failed, Stop while it runs, and at the end how it ended and what it did not send. */
@Component({
  selector: 'app-record-job-progress',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [IconComponent, SkippedRecordsComponent],
  template: `
    @if (followed(); as f) {
      <div class="job">
        @if (f.job.total === null) {
          <progress class="job-bar" aria-label="Records sent"></progress>
        } @else {
          <progress class="job-bar" [max]="f.job.total || 1" [value]="f.job.sent + f.job.failed + (f.job.skipped ?? 0)" aria-label="Records sent"></progress>
        }
        <p class="job-figures mono" role="status">{{ figures() }}</p>
        @if (running()) {
          <button type="button" class="btn btn-danger btn-sm" (click)="store.stop(f.job.id)"><app-icon name="pause" [size]="14" /> Stop</button>
        }
        @if (f.lost) {
          <p class="field-error" role="alert">The console lost track of this job; it goes on in the agent.</p>
        }
        @if (f.job.state === 'FAILED' && f.job.error) {
          <p class="field-error" role="alert">{{ f.job.error }}</p>
        }
        @if (f.job.failures?.length) {
          <h3 class="eyebrow">Not sent</h3>
          <ul class="job-list job-failures mono" aria-label="Records not sent">
            @for (failure of f.job.failures; track $index) {
              <li>{{ failure.partition }}:{{ failure.offset }} <span class="muted">· {{ failure.message }}</span></li>
            }
          </ul>
        }
        <app-skipped-records [missingTopic]="f.job.missingTopic ?? []" [noHeader]="f.job.noHeader ?? []" />
      </div>
    }
  `,
  styles: `
    .job { display: flex; flex-direction: column; gap: 8px; }
    .job-bar { width: 100%; height: 8px; accent-color: var(--accent); }
    .job-figures { font-size: var(--fs-12); color: var(--text-muted); margin: 0; }
    .job .btn { align-self: flex-start; }
    .job-list { max-height: 160px; overflow: auto; margin: 0; padding: 0; list-style: none; font-size: var(--fs-12); }
    .job-list li { padding: 2px 0; }
  `,
})
export class RecordJobProgressComponent {
  protected readonly store = inject(RecordJobsStore);
  readonly jobId = input.required<string>();
  protected readonly followed = this.store.job(() => this.jobId());
  readonly running = computed(() => this.followed()?.job.state === JOB_RUNNING);
  protected readonly figures = computed(() => {
    const followed = this.followed();
    return followed ? jobFigures(followed.job) : '';
  });
}
