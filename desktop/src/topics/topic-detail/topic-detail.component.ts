import { Dialog } from '@angular/cdk/dialog';
import { ChangeDetectionStrategy, Component, DestroyRef, computed, effect, inject, input, signal, untracked } from '@angular/core';
import { Router, RouterLink } from '@angular/router';
import { stateBadge, stateLabel } from '../../consumer-groups/group-state';
import { BytesPipe, NumberPipe } from '../../shared/format/format.pipes';
import { partitionSizeNote } from '../topic-size';
import { ConfigTableComponent } from '../../shared/config-table/config-table.component';
import { filterConfigs, overridesFirst } from '../../shared/config-table/config-view';
import { IconComponent } from '../../shared/icon/icon.component';
import { SpinnerComponent } from '../../shared/spinner/spinner.component';
import { ToastService } from '../../shared/toast/toast.service';
import { openAddPartitions } from '../add-partitions-dialog/add-partitions-dialog.component';
import { openDeleteRecords } from '../delete-records-dialog/delete-records-dialog.component';
import { openCloneTopic } from '../clone-topic-dialog/clone-topic-dialog.component';
import { openRedrive } from '../../messages/redrive-dialog/redrive-dialog.component';
import { CopyBannerComponent } from '../copy-banner/copy-banner.component';
import { CopyBannerStore } from '../copy-banner/copy-banner.store';
import { openTopicConfig } from '../topic-config-dialog/topic-config-dialog.component';
import { INTERNAL_TOPIC_REASONS, isInternalTopic } from '../internal-topic';
import { PartitionDetail } from '../topic.model';
import { TopicPrompts, renamedToast } from '../topic-prompts';
import { inSync, laneWidth } from './partition-lanes';
import { OffsetSample, SAMPLE_EVERY_MS, offsetSample, throughputChartData, withSample } from './throughput';
import { TimeChartComponent } from '../../shared/chart/time-chart.component';
import { TopicDetailStore, TopicTab } from './topic-detail.store';
import { SegmentTab, SegmentTabsComponent } from '../../shared/tabs/segment-tabs.component';
import { AccessPanelComponent } from '../../security/access/access-panel.component';
import { TooltipDirective } from '../../shared/tooltip/tooltip.directive';
import { WriteActionDirective } from '../../clusters/write-action.directive';

@Component({
  selector: 'app-topic-detail',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [
    RouterLink,
    IconComponent,
    SpinnerComponent,
    NumberPipe,
    BytesPipe,
    TooltipDirective, WriteActionDirective,
    SegmentTabsComponent,
    CopyBannerComponent,
    ConfigTableComponent,
    TimeChartComponent,
    AccessPanelComponent,
  ],
  providers: [TopicDetailStore, CopyBannerStore],
  templateUrl: './topic-detail.component.html',
  styleUrl: './topic-detail.component.css',
})
export class TopicDetailComponent {
  private readonly dialog = inject(Dialog);
  private readonly prompts = inject(TopicPrompts);
  private readonly toasts = inject(ToastService);
  private readonly router = inject(Router);
  protected readonly store = inject(TopicDetailStore);
  private readonly copies = inject(CopyBannerStore);

  readonly clusterId = input.required<string>();
  readonly topicName = input.required<string>();

  protected readonly tabs: readonly SegmentTab<TopicTab>[] = [
    { id: 'partitions', label: 'Partitions' },
    { id: 'config', label: 'Configuration' },
    { id: 'consumers', label: 'Consumers' },
    { id: 'access', label: 'Access' },
  ];
  protected readonly inSync = inSync;
  protected readonly partitionSizeNote = partitionSizeNote;
  protected readonly isInternal = isInternalTopic;
  protected readonly reasons = INTERNAL_TOPIC_REASONS;
  protected readonly stateBadge = stateBadge;
  protected readonly stateLabel = stateLabel;
  protected readonly configFilter = signal('');
  /** End offsets sampled every 5 s while the detail is open; the chart needs two. */
  private readonly offsetSamples = signal<OffsetSample[]>([]);
  protected readonly throughput = computed(() => {
    const samples = this.offsetSamples();
    return samples.length < 2 ? null : throughputChartData(samples);
  });
  /** The overrides first, where a user looks for what was changed; then the defaults. */
  protected readonly shownConfigs = computed(() => overridesFirst(filterConfigs(this.store.detail()?.configs ?? [], this.configFilter())));

  constructor() {
    effect(() => {
      const clusterId = this.clusterId();
      const topicName = this.topicName();
      untracked(() => {
        this.offsetSamples.set([]);
        this.store.open(clusterId, topicName);
        // When a copy followed here ends, its messages count in the header and the lanes.
        void this.copies.watch(clusterId, topicName, () => void this.store.refreshQuietly());
      });
    });
    // Every detail read is a sample of the end offsets; reads come every 5 s while the view is open.
    effect(() => {
      const detail = this.store.detail();
      if (detail !== null && detail.name === this.topicName()) {
        untracked(() => this.offsetSamples.update((samples) => withSample(samples, offsetSample(Date.now(), detail.partitions))));
      }
    });
    // After a failed refresh (the topic deleted elsewhere, the cluster gone) one toast is enough: sampling stops
    // until Refresh or a reopened page loads the topic again.
    const sampler = setInterval(() => {
      if (!this.store.quietFailed() && this.store.error() === null) {
        void this.store.refreshQuietly();
      }
    }, SAMPLE_EVERY_MS);
    inject(DestroyRef).onDestroy(() => clearInterval(sampler));
  }

  /** Whether the topic shown is one of Kafka's own, which Nerio does not delete, rename or change. */
  private locked(): boolean {
    return isInternalTopic({ name: this.topicName(), internal: this.store.detail()?.internal ?? false });
  }

  protected laneWidth(partition: PartitionDetail): number {
    return laneWidth(partition, this.store.maxMessages());
  }

  protected produce(): void {
    void this.router.navigate(['/clusters', this.clusterId(), 'topics', this.store.detail()?.name ?? this.topicName(), 'produce']);
  }

  protected editConfig(): void {
    const detail = this.store.detail();
    if (!detail || this.locked()) {
      return;
    }
    openTopicConfig(this.dialog, { clusterId: this.clusterId(), topicName: detail.name, configs: detail.configs }).subscribe(
      (answer) => {
        // An answer without a body counts as none.
        if (answer !== undefined && answer !== null) {
          void this.store.reload();
        }
      },
    );
  }

  protected deleteBefore(partition: PartitionDetail): void {
    openDeleteRecords(this.dialog, { clusterId: this.clusterId(), topicName: this.topicName(), partition }).subscribe((done) => {
      if (done) {
        void this.store.refreshQuietly();
      }
    });
  }

  protected addPartitions(): void {
    const detail = this.store.detail();
    if (!detail || this.locked()) {
      return;
    }
    openAddPartitions(this.dialog, { clusterId: this.clusterId(), topicName: detail.name, current: detail.partitionCount }).subscribe(
      (added) => {
        if (added) {
          void this.store.reload();
        }
      },
    );
  }

  protected clone(): void {
    const clusterId = this.clusterId();
    const messageCount = this.store.detail()?.totalMessages;
    openCloneTopic(this.dialog, { clusterId, topicName: this.topicName(), messageCount }).subscribe((result) => {
      if (result) {
        // A copy into the new topic shows its banner there.
        void this.router.navigate(['/clusters', clusterId, 'topics', result.name]);
      }
    });
  }

  /** Sends this topic's records to the topics their header names; the figures here do not change. */
  protected redrive(): void {
    openRedrive(this.dialog, { clusterId: this.clusterId(), topicName: this.store.detail()?.name ?? this.topicName() });
  }

  protected async rename(): Promise<void> {
    const clusterId = this.clusterId();
    const name = this.topicName();
    if (this.locked()) {
      return;
    }
    const answer = await this.prompts.renameTo(name);
    const renamed = answer === null ? null : await this.store.rename(answer.newName, answer.copyMessages);
    if (renamed !== null) {
      this.toasts.success(...renamedToast(name, renamed, answer!.copyMessages));
      // A copy's progress shows on the new topic's page.
      void this.router.navigate(['/clusters', clusterId, 'topics', renamed]);
    }
  }

  protected async confirmDelete(): Promise<void> {
    const clusterId = this.clusterId();
    const name = this.topicName();
    if (this.locked()) {
      return;
    }
    if ((await this.prompts.confirmDelete(name)) && (await this.store.delete())) {
      this.toasts.success('Topic deleted', name);
      void this.router.navigate(['/clusters', clusterId, 'topics']);
    }
  }
}
