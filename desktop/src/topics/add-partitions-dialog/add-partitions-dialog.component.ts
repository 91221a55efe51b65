import { Dialog, DIALOG_DATA, DialogRef } from '@angular/cdk/dialog';
import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { FormControl, FormGroup, ReactiveFormsModule, Validators } from '@angular/forms';
import { Observable } from 'rxjs';
import { openDialog } from '../../shared/dialog/dialog';
import { DialogHeaderComponent } from '../../shared/dialog/dialog-header.component';
import { DialogSend } from '../../shared/dialog/dialog-send';
import { DialogFooterComponent } from '../../shared/dialog/dialog-footer.component';
import { ToastService } from '../../shared/toast/toast.service';
import { TopicService } from '../topic.service';

export interface AddPartitionsData {
  clusterId: string;
  topicName: string;
  current: number;
}

/** Emits true after a successful change, undefined when cancelled. */
export function openAddPartitions(dialog: Dialog, data: AddPartitionsData): Observable<boolean | undefined> {
  return openDialog<boolean, AddPartitionsData>(dialog, AddPartitionsDialogComponent, data).closed;
}

@Component({
  selector: 'app-add-partitions-dialog',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [ReactiveFormsModule, DialogHeaderComponent, DialogFooterComponent],
  templateUrl: './add-partitions-dialog.component.html',
  styleUrls: ['../topic-dialog.css', './add-partitions-dialog.component.css'],
})
export class AddPartitionsDialogComponent {
  private readonly ref = inject<DialogRef<boolean>>(DialogRef);
  private readonly topics = inject(TopicService);
  private readonly toasts = inject(ToastService);
  protected readonly data = inject<AddPartitionsData>(DIALOG_DATA);

  protected readonly count = new FormControl<number | null>(this.data.current + 1, [
    Validators.required,
    Validators.min(this.data.current + 1),
  ]);
  protected readonly form = new FormGroup({ count: this.count });
  protected readonly send = new DialogSend();

  protected close(): void {
    this.ref.close();
  }

  protected async submit(): Promise<void> {
    if (this.send.busy()) {
      return;
    }
    const count = this.count.value;
    if (this.count.invalid || count === null) {
      this.count.markAsTouched();
      this.send.fail(`Must be greater than the current count (${this.data.current}).`);
      return;
    }
    const { clusterId, topicName } = this.data;
    await this.send.run(() => this.topics.addPartitions(clusterId, topicName, count), 'Could not add partitions.', () => {
      this.toasts.success('Partitions added', `${topicName} → ${count} ${count === 1 ? 'partition' : 'partitions'}`);
      this.ref.close(true);
    });
  }
}
