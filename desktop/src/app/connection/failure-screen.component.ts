import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { CopyButtonComponent } from '../../shared/copy/copy-button.component';
import { IconComponent } from '../../shared/icon/icon.component';
import { AgentService } from '../agent/agent.service';
import { BackendService } from '../../shared/api/backend.service';

@Component({
  selector: 'app-failure-screen',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [IconComponent, CopyButtonComponent],
  template: `
    <section class="card panel" aria-labelledby="failure-title">
      <h1 id="failure-title" class="heading"><app-icon name="warning" [size]="20" /> The local agent isn't running</h1>
      @if (agent.failure(); as failure) {
        <p class="reason">{{ failure }}</p>
      } @else {
        <p class="muted">
          Nothing is answering at <span class="mono">{{ backend.origin() }}</span>. It may still be starting, or it may have
          failed to launch.
        </p>
      }
      @if (agent.logPath(); as logPath) {
        <p class="log muted">
          Details are in the agent log: <span class="mono path">{{ logPath }}</span>
          <app-copy-button [value]="logPath" label="Copy the log path" [size]="13" />
        </p>
      }
      <div class="actions">
        @if (agent.managed) {
          <button type="button" class="btn btn-primary" (click)="agent.restart()">
            <app-icon name="refresh" [size]="15" /> Restart agent
          </button>
        } @else {
          <button type="button" class="btn btn-primary" (click)="agent.retry()">
            <app-icon name="refresh" [size]="15" /> Try again
          </button>
        }
      </div>
    </section>
  `,
  styles: `
    :host {
      position: fixed;
      inset: 0;
      display: grid;
      place-items: center;
      background: var(--bg);
    }
    .panel {
      width: min(500px, 94vw);
      padding: 24px;
      box-shadow: var(--shadow-pop);
    }
    .heading {
      display: flex;
      align-items: center;
      gap: 10px;
      margin-bottom: 12px;
      font-size: 17px;
      color: var(--danger);
    }
    .reason {
      overflow-wrap: anywhere;
    }
    .log {
      margin-top: 12px;
      font-size: var(--fs-12);
    }
    .path {
      word-break: break-all;
      user-select: all;
    }
    .actions {
      display: flex;
      justify-content: flex-end;
      margin-top: 20px;
    }
  `,
})
export class FailureScreenComponent {
  protected readonly agent = inject(AgentService);
  protected readonly backend = inject(BackendService);
}
