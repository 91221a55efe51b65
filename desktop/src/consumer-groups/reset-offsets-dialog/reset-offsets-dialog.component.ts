import { DIALOG_DATA, Dialog, DialogRef } from '@angular/cdk/dialog';
import { ChangeDetectionStrategy, Component, computed, inject, signal } from '@angular/core';
import { takeUntilDestroyed, toSignal } from '@angular/core/rxjs-interop';
import { NonNullableFormBuilder, ReactiveFormsModule } from '@angular/forms';
import { Observable, firstValueFrom } from 'rxjs';
import { errorMessage } from '../../shared/api/error-body';
import { openDialog } from '../../shared/dialog/dialog';
import { DialogHeaderComponent } from '../../shared/dialog/dialog-header.component';
import { NumberPipe } from '../../shared/format/format.pipes';
import { IconComponent } from '../../shared/icon/icon.component';
import { SpinnerComponent } from '../../shared/spinner/spinner.component';
import { ToastService } from '../../shared/toast/toast.service';
import { OffsetChange, ResetOffsetsRequest, ResetStrategy } from '../consumer-group.model';
import { ConsumerGroupService } from '../consumer-group.service';
import { ResetForm, ResetScope, buildRequest, delta } from './build-request';
import { LOCAL_DATE_TIME_PLACEHOLDER, localDateTime } from '../../shared/format/local-time';
import { TooltipDirective } from '../../shared/tooltip/tooltip.directive';

export interface ResetOffsetsDialogData {
  clusterId: string;
  groupId: string;
  /** The group's topics in the order of the detail's topic blocks; suggested in the topic field. */
  topics: string[];
  topic?: string;
  partition?: number;
  /** The group was inactive when the dialog opened. */
  canApply: boolean;
}

export const STRATEGIES: readonly { value: ResetStrategy; label: string; hint: string }[] = [
  { value: 'EARLIEST', label: 'Earliest', hint: 'Reprocess everything still retained.' },
  { value: 'LATEST', label: 'Latest', hint: 'Skip everything written so far.' },
  { value: 'TIMESTAMP', label: 'Date and time', hint: 'The first message at or after a point in time.' },
  { value: 'OFFSET', label: 'Specific offset', hint: 'Clamped into each partition’s range.' },
  { value: 'SHIFT_BY', label: 'Shift by', hint: 'Move from the committed offset; negative rewinds.' },
];

const HOUR_MS = 3_600_000;

/** Opens the dialog as every console dialog opens; emits true after an applied reset, undefined otherwise. */
export function openResetOffsets(dialog: Dialog, data: ResetOffsetsDialogData): Observable<boolean | undefined> {
  return openDialog<boolean, ResetOffsetsDialogData>(dialog, ResetOffsetsDialogComponent, data).closed;
}

@Component({
  selector: 'app-reset-offsets-dialog',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [ReactiveFormsModule, IconComponent, SpinnerComponent, NumberPipe, TooltipDirective, DialogHeaderComponent],
  templateUrl: './reset-offsets-dialog.component.html',
  styleUrl: './reset-offsets-dialog.component.css',
})
export class ResetOffsetsDialogComponent {
  private readonly ref = inject<DialogRef<boolean>>(DialogRef);
  private readonly groups = inject(ConsumerGroupService);
  private readonly toasts = inject(ToastService);
  protected readonly data = inject<ResetOffsetsDialogData>(DIALOG_DATA);

  protected readonly strategies = STRATEGIES;
  protected readonly dateTimePlaceholder = LOCAL_DATE_TIME_PLACEHOLDER;
  protected readonly form = inject(NonNullableFormBuilder).group({
    scope: this.data.topic !== undefined ? ('topic' as ResetScope) : ('all' as ResetScope),
    topic: this.data.topic ?? this.data.topics[0] ?? '',
    partition: this.data.partition ?? (null as number | null),
    strategy: this.data.partition !== undefined ? ('OFFSET' as ResetStrategy) : ('EARLIEST' as ResetStrategy),
    offset: null as number | null,
    timestamp: localDateTime(Date.now() - HOUR_MS),
    shiftBy: -100 as number | null,
  });

  protected readonly loading = signal(false);
  protected readonly applying = signal(false);
  protected readonly formError = signal<string | null>(null);
  protected readonly preview = signal<OffsetChange[] | null>(null);

  private readonly values = toSignal(this.form.valueChanges, { initialValue: this.form.getRawValue() });
  protected readonly strategy = computed(() => this.values().strategy);
  protected readonly scope = computed(() => this.values().scope);
  protected readonly movedCount = computed(() => (this.preview() ?? []).filter((c) => c.previousOffset !== c.newOffset).length);
  protected readonly delta = delta;

  // Bumped by every field change: a preview answer for older values is dropped, so the preview on screen
  // always belongs to the form that "Apply reset" sends.
  private edits = 0;

  constructor() {
    this.form.valueChanges.pipe(takeUntilDestroyed()).subscribe(() => {
      this.edits++;
      this.preview.set(null);
      this.formError.set(null);
    });
  }

  protected close(): void {
    this.ref.close();
  }

  protected async runPreview(): Promise<void> {
    if (this.loading()) {
      return;
    }
    const request = this.buildRequest(true);
    if (request === null) {
      return;
    }
    const edits = this.edits;
    this.loading.set(true);
    try {
      const result = await firstValueFrom(this.groups.resetOffsets(this.data.clusterId, this.data.groupId, request));
      if (edits === this.edits) {
        this.preview.set(result.changes);
      }
    } catch (failure) {
      if (edits === this.edits) {
        this.formError.set(errorMessage(failure, 'Could not preview the reset.'));
      }
    } finally {
      this.loading.set(false);
    }
  }

  protected async apply(): Promise<void> {
    const request = this.buildRequest(false);
    if (request === null || !this.data.canApply || this.applying()) {
      return;
    }
    this.applying.set(true);
    try {
      const result = await firstValueFrom(this.groups.resetOffsets(this.data.clusterId, this.data.groupId, request));
      const n = result.changes.length;
      this.toasts.success('Offsets reset', `${this.data.groupId}: ${n} ${n === 1 ? 'partition' : 'partitions'}`);
      this.ref.close(true);
    } catch (failure) {
      this.formError.set(errorMessage(failure, 'Could not reset offsets.'));
      this.applying.set(false);
    }
  }

  /** The form as a request, or null after showing what to fix. */
  private buildRequest(dryRun: boolean): ResetOffsetsRequest | null {
    const built = buildRequest(this.form.getRawValue() as ResetForm, dryRun);
    if ('error' in built) {
      this.formError.set(built.error);
      return null;
    }
    return built.request;
  }
}
