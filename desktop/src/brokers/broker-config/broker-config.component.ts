import { Dialog } from '@angular/cdk/dialog';
import { ChangeDetectionStrategy, Component, computed, effect, inject, input, untracked } from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';
import { FormControl, ReactiveFormsModule } from '@angular/forms';
import { ConfigEntry, ConfigTableComponent } from '../../shared/config-table/config-table.component';
import { IconComponent } from '../../shared/icon/icon.component';
import { SpinnerComponent } from '../../shared/spinner/spinner.component';
import { openTopicConfig } from '../../topics/topic-config-dialog/topic-config-dialog.component';
import { asEditable, isOverride, orderedConfig } from '../broker-config-order';
import { BrokerConfigStore } from '../brokers.store';

const SOURCE_LABELS: Record<string, string> = {
  DYNAMIC_BROKER_CONFIG: 'broker override',
  DYNAMIC_DEFAULT_BROKER_CONFIG: 'cluster default',
  STATIC_BROKER_CONFIG: 'properties file',
  DEFAULT_CONFIG: 'default',
};
import { WriteActionDirective } from '../../clusters/write-action.directive';
import { TooltipDirective } from '../../shared/tooltip/tooltip.directive';

/** A broker's configuration, or the cluster-wide default: overrides first, a filter, and edit and reset. */
@Component({
  selector: 'app-broker-config',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [ReactiveFormsModule, IconComponent, SpinnerComponent, ConfigTableComponent, WriteActionDirective, TooltipDirective],
  providers: [BrokerConfigStore],
  templateUrl: './broker-config.component.html',
  styleUrl: './broker-config.component.css',
})
export class BrokerConfigComponent {
  private readonly dialog = inject(Dialog);
  protected readonly store = inject(BrokerConfigStore);

  readonly clusterId = input.required<string>();
  readonly brokerId = input.required<string>();

  protected readonly title = computed(() =>
    this.brokerId() === 'default' ? 'Cluster default configuration' : `Broker ${this.brokerId()}`,
  );
  protected readonly filter = new FormControl('', { nonNullable: true });
  private readonly filterText = toSignal(this.filter.valueChanges, { initialValue: '' });
  protected readonly entries = computed((): ConfigEntry[] =>
    orderedConfig(this.store.value()?.entries ?? [], this.filterText()).map((entry) => ({
      ...entry,
      isDefault: !isOverride(entry),
      source: SOURCE_LABELS[entry.source] ?? entry.source.toLowerCase().replaceAll('_', ' '),
    })),
  );

  constructor() {
    effect(() => {
      const [cluster, broker] = [this.clusterId(), this.brokerId()];
      untracked(() => this.store.open(cluster, broker));
    });
  }

  protected edit(): void {
    const config = this.store.value();
    if (!config) {
      return;
    }
    openTopicConfig(this.dialog, {
      clusterId: this.clusterId(),
      topicName: this.title(),
      configs: asEditable(config.entries, this.brokerId()),
      apply: (request) => this.store.apply(request),
      emptyHint: 'No value is set here while the cluster runs; add one below.',
    }).subscribe((answer) => {
      if (answer !== undefined) {
        this.store.reload();
      }
    });
  }
}
