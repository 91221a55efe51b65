import { ChangeDetectionStrategy, Component, input } from '@angular/core';

/** The Nerio mark: a hub ring with four satellites, its centre dot in the accent colour. */
@Component({
  selector: 'app-logo',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `<svg viewBox="0 0 64 64" aria-hidden="true" focusable="false" [attr.width]="size()" [attr.height]="size()">
    <g fill="none" stroke="currentColor" stroke-width="5.2" stroke-linecap="round">
      <circle cx="31" cy="32" r="9.5" />
      <circle cx="12" cy="9" r="6.2" />
      <circle cx="53" cy="15" r="6.2" />
      <circle cx="12" cy="55" r="6.2" />
      <circle cx="53" cy="49" r="6.2" />
      <path d="M24.9 24.7L15.9 13.8 M38.5 26.2L48.1 18.8 M24.9 39.3L15.9 50.2 M38.5 37.8L48.1 45.2" />
    </g>
    <circle cx="31" cy="32" r="3.8" fill="var(--accent)" />
  </svg>`,
  styles: `
    :host {
      display: inline-flex;
      line-height: 0;
      flex: none;
    }
  `,
})
export class LogoComponent {
  readonly size = input(22);
}
