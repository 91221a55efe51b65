import { ChangeDetectionStrategy, Component } from '@angular/core';
import { LogoComponent } from '../../shared/logo/logo.component';
import { SpinnerComponent } from '../../shared/spinner/spinner.component';

@Component({
  selector: 'app-startup-screen',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [LogoComponent, SpinnerComponent],
  template: `
    <app-logo [size]="44" />
    <p class="line"><app-spinner [size]="16" /> Starting the local agent…</p>
  `,
  styles: `
    :host {
      position: fixed;
      inset: 0;
      display: flex;
      flex-direction: column;
      align-items: center;
      justify-content: center;
      gap: 18px;
      background: var(--bg);
    }
    .line {
      display: flex;
      align-items: center;
      gap: 10px;
      color: var(--text-muted);
    }
  `,
})
export class StartupScreenComponent {}
