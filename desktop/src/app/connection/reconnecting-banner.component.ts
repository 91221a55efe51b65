import { ChangeDetectionStrategy, Component } from '@angular/core';
import { SpinnerComponent } from '../../shared/spinner/spinner.component';

@Component({
  selector: 'app-reconnecting-banner',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [SpinnerComponent],
  host: { role: 'status' },
  template: `<app-spinner [size]="13" /> Lost the connection to the local agent. Reconnecting…`,
  styles: `
    :host {
      position: fixed;
      top: 12px;
      left: 50%;
      z-index: 90;
      transform: translateX(-50%);
      display: flex;
      align-items: center;
      gap: 8px;
      padding: 6px 14px;
      border: 1px solid var(--border);
      border-radius: var(--radius-pill);
      background: var(--bg-elev);
      box-shadow: var(--shadow-pop);
      font-size: var(--fs-12);
      color: var(--text-muted);
      white-space: nowrap;
    }
  `,
})
export class ReconnectingBannerComponent {}
