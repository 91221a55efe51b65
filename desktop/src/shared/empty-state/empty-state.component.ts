import { ChangeDetectionStrategy, Component, input } from '@angular/core';
import { IconComponent } from '../icon/icon.component';

@Component({
  selector: 'app-empty-state',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [IconComponent],
  template: `
    <div class="badge-circle"><app-icon [name]="icon()" [size]="22" /></div>
    <h3 class="title">{{ title() }}</h3>
    @if (message()) {
      <p class="message">{{ message() }}</p>
    }
    <ng-content />
  `,
  styles: `
    :host {
      display: flex;
      flex-direction: column;
      align-items: center;
      gap: 12px;
      padding: 64px 24px;
      text-align: center;
    }
    .badge-circle {
      display: grid;
      place-items: center;
      width: 48px;
      height: 48px;
      border-radius: 50%;
      background: var(--surface-2);
      color: var(--text-faint);
    }
    .title {
      font-size: 15px;
      font-weight: 600;
    }
    .message {
      max-width: 24rem;
      font-size: var(--fs-13);
      color: var(--text-muted);
    }
  `,
})
export class EmptyStateComponent {
  readonly icon = input('info');
  readonly title = input.required<string>();
  readonly message = input('');
}
