import { Dialog } from '@angular/cdk/dialog';
import { ChangeDetectionStrategy, Component, computed, effect, inject, input, untracked } from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';
import { FormControl, ReactiveFormsModule } from '@angular/forms';
import { CopyButtonComponent } from '../../shared/copy/copy-button.component';
import { IconComponent } from '../../shared/icon/icon.component';
import { SpinnerComponent } from '../../shared/spinner/spinner.component';
import { BreakableTextComponent } from '../../shared/text/breakable-text.component';
import { openTopicConfig } from '../../topics/topic-config-dialog/topic-config-dialog.component';
import { asEditable, isOverride, orderedConfig } from '../broker-config-order';
import { BrokerConfigStore } from '../brokers.store';

const SOURCE_LABELS: Record<string, string> = {
  DYNAMIC_BROKER_CONFIG: 'broker override',
  DYNAMIC_DEFAULT_BROKER_CONFIG: 'cluster default',
  STATIC_BROKER_CONFIG: 'properties file',
  DEFAULT_CONFIG: 'default',
};

/** A broker's configuration, or the cluster-wide default: overrides first, a filter, and edit and reset. */
@Component({
  selector: 'app-broker-config',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [ReactiveFormsModule, IconComponent, SpinnerComponent, BreakableTextComponent, CopyButtonComponent],
  providers: [BrokerConfigStore],
  templateUrl: './broker-config.component.html',
  // The configuration table looks as on the cluster overview.
  styleUrls: ['../../clusters/cluster-overview/cluster-overview.component.css', './broker-config.component.css'],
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
  protected readonly entries = computed(() => orderedConfig(this.store.value()?.entries ?? [], this.filterText()));
  protected readonly isOverride = isOverride;

  constructor() {
    effect(() => {
      const [cluster, broker] = [this.clusterId(), this.brokerId()];
      untracked(() => this.store.open(cluster, broker));
    });
  }

  protected sourceLabel(source: string): string {
    return SOURCE_LABELS[source] ?? source.toLowerCase().replaceAll('_', ' ');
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
