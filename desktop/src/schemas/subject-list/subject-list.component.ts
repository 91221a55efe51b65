import { ChangeDetectionStrategy, Component, effect, inject, input, untracked } from '@angular/core';
import { FormControl, ReactiveFormsModule } from '@angular/forms';
import { Router } from '@angular/router';
import { EmptyStateComponent } from '../../shared/empty-state/empty-state.component';
import { NumberPipe } from '../../shared/format/format.pipes';
import { IconComponent } from '../../shared/icon/icon.component';
import { PagerComponent } from '../../shared/pager/pager.component';
import { searchText } from '../../shared/search/search-debounce';
import { SpinnerComponent } from '../../shared/spinner/spinner.component';
import { TooltipDirective } from '../../shared/tooltip/tooltip.directive';
import { SubjectSummary, schemaTypeLabel } from '../schema.model';
import { SubjectListStore } from '../subject-list.store';

/** The subjects of the cluster's schema registry, with search and paging. */
@Component({
  selector: 'app-subject-list',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [PagerComponent, ReactiveFormsModule, IconComponent, SpinnerComponent, EmptyStateComponent, NumberPipe, TooltipDirective],
  templateUrl: './subject-list.component.html',
  styleUrls: ['../../shared/styles/paged-list-page.css', './subject-list.component.css'],
})
export class SubjectListComponent {
  private readonly router = inject(Router);
  protected readonly store = inject(SubjectListStore);

  readonly clusterId = input.required<string>();

  protected readonly search = new FormControl('', { nonNullable: true });
  protected readonly typeLabel = schemaTypeLabel;

  constructor() {
    effect(() => {
      const clusterId = this.clusterId();
      untracked(() => void this.store.init(clusterId));
    });
    searchText(this.search).subscribe((text) => void this.store.setSearch(text));
  }

  protected open(subject: SubjectSummary): void {
    void this.router.navigate(['/clusters', this.clusterId(), 'schemas', subject.subject]);
  }
}
