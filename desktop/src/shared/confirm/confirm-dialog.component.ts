import { DIALOG_DATA, DialogRef } from '@angular/cdk/dialog';
import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import type { ConfirmOptions } from './confirm.service';

@Component({
  selector: 'app-confirm-dialog',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    <div class="card confirm" role="alertdialog" aria-labelledby="confirm-title" aria-describedby="confirm-message">
      <h2 id="confirm-title" class="title">{{ options.title }}</h2>
      <p id="confirm-message" class="message">{{ options.message }}</p>
      <div class="actions">
        <button type="button" class="btn btn-ghost" (click)="ref.close(false)">{{ options.cancelLabel ?? 'Cancel' }}</button>
        <button
          type="button"
          class="btn"
          [class.btn-danger]="options.danger"
          [class.btn-primary]="!options.danger"
          (click)="ref.close(true)"
        >
          {{ options.confirmLabel ?? 'Confirm' }}
        </button>
      </div>
    </div>
  `,
  styles: `
    .confirm {
      width: min(420px, 92vw);
      padding: 20px;
      box-shadow: var(--shadow-pop);
    }
    .title {
      font-size: 15px;
      font-weight: 600;
      margin-bottom: 8px;
      overflow-wrap: anywhere;
    }
    .message {
      font-size: 13px;
      line-height: 1.6;
      color: var(--text-muted);
    }
    .actions {
      display: flex;
      justify-content: flex-end;
      gap: 8px;
      margin-top: 20px;
    }
  `,
})
export class ConfirmDialogComponent {
  protected readonly ref = inject<DialogRef<boolean>>(DialogRef);
  protected readonly options = inject<ConfirmOptions>(DIALOG_DATA);
}
