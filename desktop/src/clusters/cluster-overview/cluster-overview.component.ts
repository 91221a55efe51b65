import { Dialog } from '@angular/cdk/dialog';
import { ChangeDetectionStrategy, Component, DestroyRef, computed, effect, inject, input, signal, untracked } from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';
import { FormControl, ReactiveFormsModule } from '@angular/forms';
import { RouterLink } from '@angular/router';
import { Subscription, firstValueFrom } from 'rxjs';
import { errorMessage } from '../../app/agent/error-body';
import { DateTimePipe, NumberPipe } from '../../shared/format/format.pipes';
import { IconComponent } from '../../shared/icon/icon.component';
import { SpinnerComponent } from '../../shared/spinner/spinner.component';
import { ToastService } from '../../shared/toast/toast.service';
import { openClusterForm } from '../cluster-form-dialog/cluster-form-dialog.component';
import { Cluster, ClusterOverview } from '../cluster.model';
import { ClusterService } from '../cluster.service';
import { testSummary } from '../test-summary';
import { filterConfigs } from './config-filter';

type Tab = 'overview' | 'config';

@Component({
  selector: 'app-cluster-overview',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [RouterLink, ReactiveFormsModule, IconComponent, SpinnerComponent, NumberPipe, DateTimePipe],
  templateUrl: './cluster-overview.component.html',
  styleUrl: './cluster-overview.component.css',
})
export class ClusterOverviewComponent {
  private readonly clusters = inject(ClusterService);
  private readonly dialog = inject(Dialog);
  private readonly toasts = inject(ToastService);

  readonly clusterId = input.required<string>();

  protected readonly cluster = signal<Cluster | null>(null);
  protected readonly overview = signal<ClusterOverview | null>(null);
  protected readonly overviewError = signal<string | null>(null);
  protected readonly loading = signal(true);
  protected readonly testing = signal(false);
  protected readonly tab = signal<Tab>('overview');
  protected readonly configFilter = new FormControl('', { nonNullable: true });

  private readonly filterText = toSignal(this.configFilter.valueChanges, { initialValue: '' });
  protected readonly filteredConfigs = computed(() => filterConfigs(this.overview()?.configs ?? [], this.filterText()));
  protected readonly hasFlags = computed(() => {
    const c = this.cluster();
    return !!c && (c.hasSaslCredentials || c.hasOauthCredentials || c.hasSslKeystore || c.hasSslTruststorePassword || c.hasSslKeyPassword);
  });

  // Only the newest answer may land: an id the view has left, or a refresh, cancels the one before.
  private clusterRequest = Subscription.EMPTY;
  private overviewRequest = Subscription.EMPTY;

  constructor() {
    effect(() => {
      const id = this.clusterId();
      untracked(() => this.load(id));
    });
    inject(DestroyRef).onDestroy(() => {
      this.clusterRequest.unsubscribe();
      this.overviewRequest.unsubscribe();
    });
  }

  protected refresh(): void {
    this.overview.set(null);
    this.overviewError.set(null);
    this.fetchOverview(this.clusterId());
  }

  protected async test(): Promise<void> {
    this.testing.set(true);
    try {
      const result = await firstValueFrom(this.clusters.testExisting(this.clusterId()));
      if (result.success) {
        this.toasts.success('Connected', testSummary(result));
        this.refresh();
      } else {
        this.toasts.error('Connection failed', result.message);
      }
    } catch {
      // The interceptor's toast tells the reason.
    } finally {
      this.testing.set(false);
    }
  }

  protected edit(): void {
    const cluster = this.cluster();
    if (!cluster) {
      return;
    }
    openClusterForm(this.dialog, { cluster }).subscribe((saved) => {
      if (saved) {
        this.cluster.set(saved);
        this.refresh();
      }
    });
  }

  private load(id: string): void {
    this.cluster.set(null);
    this.overview.set(null);
    this.loading.set(true);
    this.overviewError.set(null);
    this.clusterRequest.unsubscribe();
    this.clusterRequest = this.clusters.get(id).subscribe({
      next: (cluster) => {
        this.cluster.set(cluster);
        this.loading.set(false);
      },
      error: () => this.loading.set(false),
    });
    this.fetchOverview(id);
  }

  private fetchOverview(id: string): void {
    this.overviewRequest.unsubscribe();
    this.overviewRequest = this.clusters.overview(id).subscribe({
      next: (overview) => this.overview.set(overview),
      error: (failure: unknown) => this.overviewError.set(errorMessage(failure, 'Could not reach the cluster.')),
    });
  }
}
