import { ChangeDetectionStrategy, Component, effect, inject, input, untracked } from '@angular/core';
import { Router, RouterLink } from '@angular/router';
import { BytesPipe, NumberPipe } from '../../shared/format/format.pipes';
import { EmptyStateComponent } from '../../shared/empty-state/empty-state.component';
import { IconComponent } from '../../shared/icon/icon.component';
import { SpinnerComponent } from '../../shared/spinner/spinner.component';
import { TooltipDirective } from '../../shared/tooltip/tooltip.directive';
import { BrokerListStore } from '../brokers.store';

@Component({
  selector: 'app-broker-list',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [RouterLink, IconComponent, SpinnerComponent, EmptyStateComponent, TooltipDirective, NumberPipe, BytesPipe],
  providers: [BrokerListStore],
  templateUrl: './broker-list.component.html',
  styleUrl: './broker-list.component.css',
})
export class BrokerListComponent {
  private readonly router = inject(Router);
  protected readonly store = inject(BrokerListStore);

  readonly clusterId = input.required<string>();

  constructor() {
    effect(() => {
      const id = this.clusterId();
      untracked(() => this.store.open(id));
    });
  }

  protected open(brokerId: number | 'default'): void {
    void this.router.navigate(['/clusters', this.clusterId(), 'brokers', String(brokerId)]);
  }
}
