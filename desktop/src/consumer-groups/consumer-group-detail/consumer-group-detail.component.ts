import { Dialog } from '@angular/cdk/dialog';
import { ChangeDetectionStrategy, Component, computed, effect, inject, input, signal, untracked } from '@angular/core';
import { Router, RouterLink } from '@angular/router';
import { ConfirmService } from '../../shared/confirm/confirm.service';
import { EmptyStateComponent } from '../../shared/empty-state/empty-state.component';
import { NumberPipe } from '../../shared/format/format.pipes';
import { IconComponent } from '../../shared/icon/icon.component';
import { SpinnerComponent } from '../../shared/spinner/spinner.component';
import { ToastService } from '../../shared/toast/toast.service';
import { deleteGroupConfirmation } from '../group-actions';
import { isInactive, stateBadge, stateLabel } from '../group-state';
import { clientHost } from '../consumer-group.model';
import { lagChartData } from '../lag-chart';
import { TimeChartComponent } from '../../shared/chart/time-chart.component';
import { openResetOffsets } from '../reset-offsets-dialog/reset-offsets-dialog.component';
import { ConsumerGroupDetailStore } from './consumer-group-detail.store';
import { byTopic, progress } from './topic-blocks';
import { SegmentTab, SegmentTabsComponent } from '../../shared/tabs/segment-tabs.component';
import { AccessPanelComponent } from '../../security/access/access-panel.component';
import { TooltipDirective } from '../../shared/tooltip/tooltip.directive';
import { WriteActionDirective } from '../../clusters/write-action.directive';

type Tab = 'offsets' | 'members' | 'access';

@Component({
  selector: 'app-consumer-group-detail',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [
    RouterLink,
    IconComponent,
    SpinnerComponent,
    EmptyStateComponent,
    NumberPipe,
    TooltipDirective,
    WriteActionDirective,
    SegmentTabsComponent,
    TimeChartComponent,
    AccessPanelComponent,
  ],
  providers: [ConsumerGroupDetailStore],
  templateUrl: './consumer-group-detail.component.html',
  styleUrl: './consumer-group-detail.component.css',
})
export class ConsumerGroupDetailComponent {
  private readonly dialog = inject(Dialog);
  private readonly confirm = inject(ConfirmService);
  private readonly toasts = inject(ToastService);
  private readonly router = inject(Router);
  protected readonly store = inject(ConsumerGroupDetailStore);

  readonly clusterId = input.required<string>();
  readonly groupId = input.required<string>();

  protected readonly tab = signal<Tab>('offsets');
  protected readonly tabs = computed<readonly SegmentTab<Tab>[]>(() => [
    { id: 'offsets', label: 'Offsets' },
    { id: 'members', label: `Members (${this.store.detail()?.members.length ?? 0})` },
    { id: 'access', label: 'Access' },
  ]);
  protected readonly inactive = computed(() => {
    const detail = this.store.detail();
    return detail !== null && isInactive(detail.state, detail.members.length);
  });
  protected readonly byTopic = computed(() => byTopic(this.store.detail()?.partitions ?? []));
  protected readonly progress = progress;
  protected readonly clientHost = clientHost;
  /** Drawn once the agent has a sample: the lag over the last 15 minutes of watching. */
  protected readonly lagCharts = computed(() => {
    const samples = this.store.lagSamples();
    return samples.length === 0 ? null : lagChartData(samples);
  });
  protected readonly stateBadge = stateBadge;
  protected readonly stateLabel = stateLabel;

  constructor() {
    effect(() => {
      const clusterId = this.clusterId();
      const groupId = this.groupId();
      untracked(() => void this.store.fetch(clusterId, groupId, false));
    });
  }

  protected resetOffsets(topic?: string, partition?: number): void {
    const detail = this.store.detail();
    if (detail === null) {
      return;
    }
    openResetOffsets(this.dialog, {
      clusterId: this.clusterId(),
      groupId: detail.groupId,
      topics: this.byTopic().map((block) => block.topic),
      ...(topic !== undefined ? { topic } : {}),
      ...(partition !== undefined ? { partition } : {}),
      canApply: this.inactive(),
    }).subscribe((applied) => {
      if (applied === true) {
        void this.store.reload();
      }
    });
  }

  protected async deleteOffsets(topic: string): Promise<void> {
    const groupId = this.groupId();
    const confirmed = await this.confirm.confirm({
      title: `Delete offsets for “${topic}”?`,
      message: `“${groupId}” stops tracking its position on this topic. If it consumes the topic again it starts from its auto.offset.reset position.`,
      confirmLabel: 'Delete offsets',
      danger: true,
    });
    if (!confirmed) {
      return;
    }
    try {
      await this.store.deleteOffsets(topic);
    } catch {
      return; // The interceptor's toast tells the reason.
    }
    this.toasts.success('Offsets deleted', `${groupId} · ${topic}`);
    void this.store.reload();
  }

  protected async confirmDelete(): Promise<void> {
    const groupId = this.groupId();
    if (!(await this.confirm.confirm(deleteGroupConfirmation(groupId)))) {
      return;
    }
    try {
      await this.store.deleteGroup();
    } catch {
      return; // The interceptor's toast tells the reason; the view stays.
    }
    this.toasts.success('Consumer group deleted', groupId);
    void this.router.navigate(['/clusters', this.clusterId(), 'consumer-groups']);
  }
}
