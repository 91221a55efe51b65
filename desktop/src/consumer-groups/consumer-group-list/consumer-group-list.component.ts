import { ChangeDetectionStrategy, Component, effect, inject, input, untracked } from '@angular/core';
import { FormControl, ReactiveFormsModule } from '@angular/forms';
import { Router } from '@angular/router';
import { ConfirmService } from '../../shared/confirm/confirm.service';
import { EmptyStateComponent } from '../../shared/empty-state/empty-state.component';
import { NumberPipe } from '../../shared/format/format.pipes';
import { IconComponent } from '../../shared/icon/icon.component';
import { SpinnerComponent } from '../../shared/spinner/spinner.component';
import { ToastService } from '../../shared/toast/toast.service';
import { ConsumerGroupListStore } from '../consumer-group-list.store';
import { ConsumerGroupSummary } from '../consumer-group.model';
import { deleteGroupConfirmation } from '../group-actions';
import { isInactive, stateBadge, stateLabel } from '../group-state';
import { PagerComponent } from '../../shared/pager/pager.component';
import { TooltipDirective } from '../../shared/tooltip/tooltip.directive';
import { WriteActionDirective } from '../../clusters/write-action.directive';
import { searchText, showStoredSearch } from '../../shared/search/search-debounce';

@Component({
  selector: 'app-consumer-group-list',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [PagerComponent, ReactiveFormsModule, IconComponent, SpinnerComponent, EmptyStateComponent, NumberPipe, TooltipDirective, WriteActionDirective],
  templateUrl: './consumer-group-list.component.html',
  styleUrls: ['../../shared/styles/paged-list-page.css', './consumer-group-list.component.css'],
})
export class ConsumerGroupListComponent {
  private readonly confirm = inject(ConfirmService);
  private readonly toasts = inject(ToastService);
  private readonly router = inject(Router);
  protected readonly store = inject(ConsumerGroupListStore);

  readonly clusterId = input.required<string>();

  protected readonly search = new FormControl('', { nonNullable: true });
  protected readonly isInactive = isInactive;
  protected readonly stateBadge = stateBadge;
  protected readonly stateLabel = stateLabel;

  constructor() {
    effect(() => {
      const clusterId = this.clusterId();
      untracked(() => void this.store.init(clusterId));
    });
    showStoredSearch(this.search, this.store.search);
    searchText(this.search).subscribe((text) => void this.store.setSearch(text));
  }

  protected open(group: ConsumerGroupSummary): void {
    void this.router.navigate(['/clusters', this.clusterId(), 'consumer-groups', group.groupId]);
  }

  protected async confirmDelete(group: ConsumerGroupSummary, event: Event): Promise<void> {
    event.stopPropagation();
    if (!(await this.confirm.confirm(deleteGroupConfirmation(group.groupId)))) {
      return;
    }
    try {
      await this.store.remove(group.groupId);
      this.toasts.success('Consumer group deleted', group.groupId);
    } catch {
      // The interceptor's toast tells the reason; the row stays.
    }
  }
}
