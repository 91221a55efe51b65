import { ChangeDetectionStrategy, Component, booleanAttribute, input, output } from '@angular/core';
import { SpinnerComponent } from '../spinner/spinner.component';

/**
 * A dialog's button row on its own `<footer>`: projected content on the left (a secondary action), then
 * "Cancel" and the dialog's main button, which shows a spinner and the busy label while the dialog sends.
 */
@Component({
  selector: 'footer[appDialogFooter]',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [SpinnerComponent],
  host: { class: 'dialog-footer' },
  template: `
    <ng-content />
    <span class="spacer"></span>
    @if (done()) {
      <button type="button" class="btn btn-ghost" (click)="dismiss.emit()">Close</button>
    } @else {
      <button type="button" class="btn btn-ghost" (click)="dismiss.emit()">Cancel</button>
      <button
        [type]="submitType()"
        class="btn"
        [class.btn-primary]="!danger()"
        [class.btn-danger]="danger()"
        [disabled]="busy()"
        (click)="confirm.emit()"
      >
        @if (busy()) {
          <app-spinner [size]="14" /> {{ busyLabel() }}
        } @else {
          {{ submitLabel() }}
        }
      </button>
    }
  `,
})
export class DialogFooterComponent {
  readonly submitLabel = input.required<string>();
  /** Shown beside the spinner while `busy`; a caption ending in "…". */
  readonly busyLabel = input('');
  /** The dialog is sending: the main button is disabled and shows the busy label. */
  readonly busy = input(false, { transform: booleanAttribute });
  /** The main button in the destructive style. */
  readonly danger = input(false, { transform: booleanAttribute });
  /** The dialog's work was sent and goes on by itself: only "Close" is left. */
  readonly done = input(false, { transform: booleanAttribute });
  /** "submit" submits the surrounding form; a dialog that is no form takes "button" and listens to `confirm`. */
  readonly submitType = input<'submit' | 'button'>('submit');

  /** "Cancel" was pressed. */
  readonly dismiss = output<void>();
  /** The main button was pressed (a submit button also submits its form). */
  readonly confirm = output<void>();
}
