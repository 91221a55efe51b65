import { Dialog } from '@angular/cdk/dialog';
import { ChangeDetectionStrategy, Component, DestroyRef, OnInit, inject, signal } from '@angular/core';
import { FormControl, ReactiveFormsModule } from '@angular/forms';
import { Router } from '@angular/router';
import { ConfirmService } from '../../shared/confirm/confirm.service';
import { CopyButtonComponent } from '../../shared/copy/copy-button.component';
import { EmptyStateComponent } from '../../shared/empty-state/empty-state.component';
import { IconComponent } from '../../shared/icon/icon.component';
import { SpinnerComponent } from '../../shared/spinner/spinner.component';
import { ToastService } from '../../shared/toast/toast.service';
import { TooltipDirective } from '../../shared/tooltip/tooltip.directive';
import { ClusterFormData, openClusterForm } from '../cluster-form-dialog/cluster-form-dialog.component';
import { Cluster } from '../cluster.model';
import { testSummary } from '../test-summary';
import { ClusterStore } from '../cluster.store';
import { searchText } from '../../shared/search/search-debounce';

@Component({
  selector: 'app-cluster-list',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [ReactiveFormsModule, IconComponent, SpinnerComponent, EmptyStateComponent, CopyButtonComponent, TooltipDirective],
  templateUrl: './cluster-list.component.html',
  styleUrl: './cluster-list.component.css',
})
export class ClusterListComponent implements OnInit {
  private readonly dialog = inject(Dialog);
  private readonly confirm = inject(ConfirmService);
  private readonly toasts = inject(ToastService);
  private readonly router = inject(Router);
  private readonly destroyRef = inject(DestroyRef);
  protected readonly store = inject(ClusterStore);

  protected readonly search = new FormControl('', { nonNullable: true });
  protected readonly testingId = signal<string | null>(null);

  ngOnInit(): void {
    // At start the frame is already loading the list; a second request would only race it.
    if (!this.store.loading()) {
      void this.store.load();
    }
    searchText(this.search, this.destroyRef).subscribe((text) => void this.store.setSearch(text));
  }

  protected open(cluster: Cluster): void {
    void this.router.navigate(['/clusters', cluster.id, 'overview']);
  }

  protected openAdd(): void {
    this.openForm({});
  }

  protected openEdit(cluster: Cluster): void {
    this.openForm({ cluster });
  }

  protected async confirmDelete(cluster: Cluster): Promise<void> {
    const confirmed = await this.confirm.confirm({
      title: `Delete “${cluster.name}”?`,
      message: 'This removes the connection from Nerio. The Kafka cluster itself is not affected.',
      confirmLabel: 'Delete',
      danger: true,
    });
    if (!confirmed) {
      return;
    }
    // On failure the interceptor's toast tells the reason and the card stays.
    if (await this.store.remove(cluster.id)) {
      this.toasts.success('Cluster deleted', cluster.name);
    }
  }

  protected async test(cluster: Cluster): Promise<void> {
    this.testingId.set(cluster.id);
    try {
      const result = await this.store.testSaved(cluster.id);
      if (result.success) {
        this.toasts.success(`${cluster.name}: connected`, testSummary(result));
      } else {
        this.toasts.error(`${cluster.name}: connection failed`, result.message);
      }
    } catch {
      // The interceptor's toast tells the reason.
    } finally {
      this.testingId.set(null);
    }
  }

  // The form saves through the store, so the list already shows the result when it closes.
  private openForm(data: ClusterFormData): void {
    openClusterForm(this.dialog, data);
  }
}
