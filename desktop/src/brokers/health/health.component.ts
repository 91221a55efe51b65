import { ChangeDetectionStrategy, Component, effect, inject, input, untracked } from '@angular/core';
import { RouterLink } from '@angular/router';
import { ConfirmService } from '../../shared/confirm/confirm.service';
import { NumberPipe } from '../../shared/format/format.pipes';
import { IconComponent } from '../../shared/icon/icon.component';
import { SpinnerComponent } from '../../shared/spinner/spinner.component';
import { ToastService } from '../../shared/toast/toast.service';
import { HealthKind } from '../broker.model';
import { HealthStore } from '../brokers.store';

export const HEALTH_SECTIONS: readonly { kind: HealthKind; title: string; empty: string }[] = [
  { kind: 'offline', title: 'Offline', empty: 'Every partition has a leader.' },
  { kind: 'underMinIsr', title: 'Under min ISR', empty: 'Every partition has its minimum of in-sync replicas.' },
  { kind: 'underReplicated', title: 'Under-replicated', empty: 'Every replica is in sync.' },
  { kind: 'notPreferredLeader', title: 'Not led by the preferred replica', empty: 'Every leader is the preferred one.' },
];
import { WriteActionDirective } from '../../clusters/write-action.directive';
import { TooltipDirective } from '../../shared/tooltip/tooltip.directive';

/** The partitions at risk, by kind, and a preferred election for those led by another replica. */
@Component({
  selector: 'app-health',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [RouterLink, IconComponent, SpinnerComponent, NumberPipe, WriteActionDirective, TooltipDirective],
  providers: [HealthStore],
  templateUrl: './health.component.html',
  styleUrl: './health.component.css',
})
export class HealthComponent {
  private readonly confirm = inject(ConfirmService);
  private readonly toasts = inject(ToastService);
  protected readonly store = inject(HealthStore);
  protected readonly sections = HEALTH_SECTIONS;

  readonly clusterId = input.required<string>();

  constructor() {
    effect(() => {
      const id = this.clusterId();
      untracked(() => this.store.open(id));
    });
  }

  protected async elect(): Promise<void> {
    const count = this.store.notPreferred().length;
    const confirmed = await this.confirm.confirm({
      title: 'Elect preferred leaders',
      message: `Give ${count} ${count === 1 ? 'partition' : 'partitions'} back to ${count === 1 ? 'its' : 'their'} preferred leader? Clients reconnect to the new leaders.`,
      confirmLabel: 'Elect',
    });
    if (!confirmed) {
      return;
    }
    const results = await this.store.electPreferred();
    if (results === null) {
      return;
    }
    const elected = results.filter((r) => r.elected).length;
    const missed = results.find((r) => !r.elected);
    if (missed) {
      this.toasts.info(`${elected} of ${results.length} leaders elected`, `${missed.topic} ${missed.partition}: ${missed.reason}`);
    } else {
      this.toasts.success('Preferred leaders elected', `${elected} ${elected === 1 ? 'partition' : 'partitions'}`);
    }
  }
}
