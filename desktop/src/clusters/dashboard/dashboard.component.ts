import { ChangeDetectionStrategy, Component } from '@angular/core';
import { RouterLink } from '@angular/router';
import { EmptyStateComponent } from '../../shared/empty-state/empty-state.component';

@Component({
  selector: 'app-dashboard',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [RouterLink, EmptyStateComponent],
  template: `
    <div class="page dashboard">
      <header class="page-header">
        <div>
          <h1 class="page-title">Dashboard</h1>
          <p class="muted">Cluster health, live metrics, lag and alerts at a glance.</p>
        </div>
      </header>
      <div class="card">
        <app-empty-state
          icon="dashboard"
          title="Dashboard arrives in the next milestone"
          message="Broker health, consumer lag, throughput charts, and recent activity will land here. For now, connect a cluster and start browsing."
        >
          <a class="btn btn-primary" routerLink="/clusters">Go to clusters</a>
        </app-empty-state>
      </div>
    </div>
  `,
  styles: `
    .dashboard {
      max-width: 64rem;
    }
  `,
})
export class DashboardComponent {}
