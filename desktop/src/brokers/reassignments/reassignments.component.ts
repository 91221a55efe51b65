import { ChangeDetectionStrategy, Component, effect, inject, input, signal, untracked } from '@angular/core';
import { ConfirmService } from '../../shared/confirm/confirm.service';
import { NumberPipe } from '../../shared/format/format.pipes';
import { IconComponent } from '../../shared/icon/icon.component';
import { SpinnerComponent } from '../../shared/spinner/spinner.component';
import { ToastService } from '../../shared/toast/toast.service';
import { PartitionRef } from '../broker.model';
import { ReassignmentStore } from './reassignments.store';
import { PROGRESS_UNKNOWN, moveProgress } from './move-progress';
import { WriteActionDirective } from '../../clusters/write-action.directive';
import { TooltipDirective } from '../../shared/tooltip/tooltip.directive';

/** Partition moves: those in progress with Cancel, and "move replicas off broker N" shown as a plan, then started. */
@Component({
  selector: 'app-reassignments',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [IconComponent, SpinnerComponent, NumberPipe, WriteActionDirective, TooltipDirective],
  providers: [ReassignmentStore],
  templateUrl: './reassignments.component.html',
  styleUrl: './reassignments.component.css',
})
export class ReassignmentsComponent {
  private readonly confirm = inject(ConfirmService);
  private readonly toasts = inject(ToastService);
  protected readonly store = inject(ReassignmentStore);

  readonly clusterId = input.required<string>();

  protected readonly progress = moveProgress;
  protected readonly unknown = PROGRESS_UNKNOWN;
  protected readonly round = Math.round;
  protected readonly brokerText = signal('');
  protected readonly throttleText = signal('');

  constructor() {
    effect(() => {
      const id = this.clusterId();
      untracked(() => this.store.open(id));
    });
  }

  protected plan(): void {
    const broker = Number(this.brokerText().trim());
    if (this.brokerText().trim() === '' || !Number.isInteger(broker) || broker < 0) {
      this.toasts.error('No broker chosen', 'Enter the id of the broker to empty.');
      return;
    }
    void this.store.planMoveOff(broker);
  }

  /** The throttle in bytes per second; null for none, undefined when what was typed is not a positive number. */
  protected throttle(): number | null | undefined {
    const text = this.throttleText().trim();
    if (text === '') {
      return null;
    }
    const value = Number(text);
    return Number.isInteger(value) && value > 0 ? value : undefined;
  }

  protected async start(): Promise<void> {
    const plan = this.store.plan() ?? [];
    const throttle = this.throttle();
    if (throttle === undefined) {
      this.toasts.error('Throttle not usable', 'Enter a whole number of bytes per second, or leave it empty.');
      return;
    }
    const confirmed = await this.confirm.confirm({
      title: `Move replicas off broker ${this.store.planFor()}`,
      message: `Start ${plan.length} ${plan.length === 1 ? 'move' : 'moves'}${throttle === null ? ' without a throttle' : `, throttled to ${throttle} bytes per second`}? The data is copied to the new brokers while the old replicas keep serving.`,
      confirmLabel: 'Start moves',
    });
    if (confirmed && (await this.store.startPlan(throttle))) {
      this.toasts.success('Moves started', `${plan.length} ${plan.length === 1 ? 'partition' : 'partitions'}`);
    }
  }

  protected async cancel(partitions: PartitionRef[]): Promise<void> {
    const results = await this.store.cancel(partitions);
    const cancelled = results?.filter((r) => r.cancelled).length ?? 0;
    if (results !== null) {
      this.toasts.info('Moves cancelled', `${cancelled} of ${results.length}; the replicas stay where they were.`);
    }
  }

  protected refs(): PartitionRef[] {
    return (this.store.value() ?? []).map(({ topic, partition }) => ({ topic, partition }));
  }
}
