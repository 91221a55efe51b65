import { Dialog } from '@angular/cdk/dialog';
import { Injectable, inject } from '@angular/core';
import { firstValueFrom } from 'rxjs';
import { ConfirmDialogComponent } from './confirm-dialog.component';

export interface ConfirmOptions {
  title: string;
  message: string;
  confirmLabel?: string;
  cancelLabel?: string;
  danger?: boolean;
}

export const DIALOG_BACKDROP_CLASS = 'nerio-dialog-backdrop';
export const DIALOG_PANEL_CLASS = 'nerio-dialog-panel';

@Injectable({ providedIn: 'root' })
export class ConfirmService {
  private readonly dialog = inject(Dialog);

  /** Resolves to true only when the user pressed the confirming button. */
  async confirm(options: ConfirmOptions): Promise<boolean> {
    const ref = this.dialog.open<boolean, ConfirmOptions>(ConfirmDialogComponent, {
      data: options,
      panelClass: DIALOG_PANEL_CLASS,
      backdropClass: DIALOG_BACKDROP_CLASS,
    });
    return (await firstValueFrom(ref.closed)) === true;
  }
}
