import { Dialog, DIALOG_DATA, DialogRef } from '@angular/cdk/dialog';
import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { FormControl, FormGroup, ReactiveFormsModule } from '@angular/forms';
import { Observable } from 'rxjs';
import { openDialog } from '../../shared/dialog/dialog';
import { DialogHeaderComponent } from '../../shared/dialog/dialog-header.component';
import { DialogFooterComponent } from '../../shared/dialog/dialog-footer.component';
import { TOPIC_NAME_INVALID, topicNameValidators } from '../topic-name';

export interface NamePromptData {
  title: string;
  label: string;
  message?: string;
  placeholder?: string;
  confirmLabel?: string;
  initialValue?: string;
  danger: boolean;
  /** A check box under the name, unticked at first: its title and what it does. */
  option?: { label: string; help: string };
}

/** The trimmed name, and whether the option was ticked (false without one). */
export interface NamePromptAnswer {
  name: string;
  option: boolean;
}

/** Emits the answer, or undefined when cancelled. Sends nothing itself. */
export function openNamePrompt(dialog: Dialog, data: NamePromptData): Observable<NamePromptAnswer | undefined> {
  return openDialog<NamePromptAnswer, NamePromptData>(dialog, NamePromptDialogComponent, data).closed;
}

@Component({
  selector: 'app-name-prompt-dialog',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [ReactiveFormsModule, DialogHeaderComponent, DialogFooterComponent],
  templateUrl: './name-prompt-dialog.component.html',
  styleUrls: ['../topic-dialog.css', './name-prompt-dialog.component.css'],
})
export class NamePromptDialogComponent {
  private readonly ref = inject<DialogRef<NamePromptAnswer>>(DialogRef);
  protected readonly data = inject<NamePromptData>(DIALOG_DATA);

  protected readonly name = new FormControl(this.data.initialValue ?? '', { nonNullable: true, validators: topicNameValidators });
  protected readonly option = new FormControl(false, { nonNullable: true });
  protected readonly form = new FormGroup({ name: this.name, option: this.option });
  protected readonly invalidName = TOPIC_NAME_INVALID;

  protected close(): void {
    this.ref.close();
  }

  protected submit(): void {
    if (this.name.invalid) {
      this.name.markAsTouched();
      return;
    }
    this.ref.close({ name: this.name.value.trim(), option: this.data.option !== undefined && this.option.value });
  }
}
