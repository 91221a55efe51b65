import { Dialog } from '@angular/cdk/dialog';
import { ChangeDetectionStrategy, Component, computed, effect, inject, input, signal, untracked } from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';
import { FormControl, ReactiveFormsModule } from '@angular/forms';
import { RouterLink } from '@angular/router';
import { CopyButtonComponent } from '../../shared/copy/copy-button.component';
import { DateTimePipe, NumberPipe } from '../../shared/format/format.pipes';
import { ConfigTableComponent } from '../../shared/config-table/config-table.component';
import { IconComponent } from '../../shared/icon/icon.component';
import { SpinnerComponent } from '../../shared/spinner/spinner.component';
import { BreakableTextComponent } from '../../shared/text/breakable-text.component';
import { ToastService } from '../../shared/toast/toast.service';
import { SegmentTab, SegmentTabsComponent } from '../../shared/tabs/segment-tabs.component';
import { TooltipDirective } from '../../shared/tooltip/tooltip.directive';
import { openClusterForm } from '../cluster-form-dialog/cluster-form-dialog.component';
import { testSummary } from '../test-summary';
import { filterConfigs } from '../../shared/config-table/config-view';
import { ClusterOverviewStore } from './cluster-overview.store';

type Tab = 'overview' | 'config';

@Component({
  selector: 'app-cluster-overview',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [
    RouterLink,
    ReactiveFormsModule,
    IconComponent,
    SpinnerComponent,
    NumberPipe,
    DateTimePipe,
    BreakableTextComponent,
    CopyButtonComponent,
    TooltipDirective,
    SegmentTabsComponent,
    ConfigTableComponent,
  ],
  providers: [ClusterOverviewStore],
  templateUrl: './cluster-overview.component.html',
  styleUrl: './cluster-overview.component.css',
})
export class ClusterOverviewComponent {
  private readonly dialog = inject(Dialog);
  private readonly toasts = inject(ToastService);
  protected readonly store = inject(ClusterOverviewStore);

  readonly clusterId = input.required<string>();

  protected readonly tabs: readonly SegmentTab<Tab>[] = [
    { id: 'overview', label: 'Overview' },
    { id: 'config', label: 'Configuration' },
  ];
  protected readonly tab = signal<Tab>('overview');
  protected readonly configFilter = new FormControl('', { nonNullable: true });

  private readonly filterText = toSignal(this.configFilter.valueChanges, { initialValue: '' });
  protected readonly filteredConfigs = computed(() => filterConfigs(this.store.overview()?.configs ?? [], this.filterText()));

  constructor() {
    effect(() => {
      const id = this.clusterId();
      untracked(() => this.store.open(id));
    });
  }

  protected async test(): Promise<void> {
    const result = await this.store.test();
    if (result?.success) {
      this.toasts.success('Connected', testSummary(result));
    } else if (result) {
      this.toasts.error('Connection failed', result.message);
    }
  }

  protected edit(): void {
    const cluster = this.store.cluster();
    if (!cluster) {
      return;
    }
    openClusterForm(this.dialog, { cluster }).subscribe((saved) => {
      if (saved) {
        this.store.applySaved(saved);
      }
    });
  }
}
