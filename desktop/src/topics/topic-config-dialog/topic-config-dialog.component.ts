import { Dialog, DIALOG_DATA, DialogRef } from '@angular/cdk/dialog';
import { ChangeDetectionStrategy, Component, inject, signal } from '@angular/core';
import { Observable } from 'rxjs';
import { openDialog } from '../../shared/dialog/dialog';
import { DialogHeaderComponent } from '../../shared/dialog/dialog-header.component';
import { DialogSend } from '../../shared/dialog/dialog-send';
import { DialogFooterComponent } from '../../shared/dialog/dialog-footer.component';
import { IconComponent } from '../../shared/icon/icon.component';
import { ToastService } from '../../shared/toast/toast.service';
import { ConfigRow } from '../config-map';
import { ConfigUpdateRequest, TopicConfigEntry } from '../topic.model';
import { TopicService } from '../topic.service';
import { OverrideRow, configUpdate, editableOverrides } from './config-update';
import { TooltipDirective } from '../../shared/tooltip/tooltip.directive';

export interface TopicConfigData {
  clusterId: string;
  /** What the dialog's subtitle and toast name: the topic, or another owner of a configuration. */
  topicName: string;
  configs: TopicConfigEntry[];
  /** Sends the change to another owner than the topic (a broker); the topic's own endpoint otherwise. */
  apply?: (request: ConfigUpdateRequest) => Observable<unknown>;
  /** Shown when there is no override to edit. */
  emptyHint?: string;
}

/** Emits the agent's answer to the change, or undefined when nothing was sent. */
export function openTopicConfig(dialog: Dialog, data: TopicConfigData): Observable<unknown> {
  return openDialog<unknown, TopicConfigData>(dialog, TopicConfigDialogComponent, data).closed;
}

@Component({
  selector: 'app-topic-config-dialog',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [IconComponent, TooltipDirective, DialogHeaderComponent, DialogFooterComponent],
  templateUrl: './topic-config-dialog.component.html',
  styleUrls: ['../topic-dialog.css', './topic-config-dialog.component.css'],
})
export class TopicConfigDialogComponent {
  private readonly ref = inject<DialogRef<unknown>>(DialogRef);
  private readonly topics = inject(TopicService);
  private readonly toasts = inject(ToastService);
  protected readonly data = inject<TopicConfigData>(DIALOG_DATA);

  private readonly offered = editableOverrides(this.data.configs);
  protected readonly overrides = signal<OverrideRow[]>(this.offered.rows);
  protected readonly additions = signal<ConfigRow[]>([]);
  protected readonly send = new DialogSend();

  protected close(): void {
    this.ref.close();
  }

  protected editOverride(index: number, change: Partial<OverrideRow>): void {
    this.overrides.update((rows) => rows.map((row, i) => (i === index ? { ...row, ...change } : row)));
  }

  protected addOverride(): void {
    this.additions.update((rows) => [...rows, { key: '', value: '' }]);
  }

  protected editAddition(index: number, change: Partial<ConfigRow>): void {
    this.additions.update((rows) => rows.map((row, i) => (i === index ? { ...row, ...change } : row)));
  }

  protected removeAddition(index: number): void {
    this.additions.update((rows) => rows.filter((_, i) => i !== index));
  }

  protected async save(): Promise<void> {
    if (this.send.busy()) {
      return;
    }
    const request = configUpdate(this.offered.original, this.overrides(), this.additions());
    if (request === null) {
      this.toasts.info('No changes', 'Nothing to apply.');
      this.ref.close();
      return;
    }
    const { clusterId, topicName, apply } = this.data;
    await this.send.run(() => (apply ? apply(request) : this.topics.updateConfig(clusterId, topicName, request)), 'Could not update configuration.', (answer) => {
      this.toasts.success('Configuration updated', topicName);
      this.ref.close(answer);
    });
  }
}
