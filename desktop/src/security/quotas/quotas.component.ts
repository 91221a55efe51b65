import { ChangeDetectionStrategy, Component, effect, inject, input, untracked } from '@angular/core';
import { FormControl, FormGroup, ReactiveFormsModule } from '@angular/forms';
import { ConfirmService } from '../../shared/confirm/confirm.service';
import { EmptyStateComponent } from '../../shared/empty-state/empty-state.component';
import { IconComponent } from '../../shared/icon/icon.component';
import { SpinnerComponent } from '../../shared/spinner/spinner.component';
import { ToastService } from '../../shared/toast/toast.service';
import { QUOTA_NAMES, QuotaEntity, entityLabel } from '../security.model';
import { quotaChange } from './quota-change';
import { QuotaStore, draftsOf } from './quota.store';
import { WriteActionDirective } from '../../clusters/write-action.directive';
import { TooltipDirective } from '../../shared/tooltip/tooltip.directive';

@Component({
  selector: 'app-quotas',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [ReactiveFormsModule, IconComponent, SpinnerComponent, EmptyStateComponent, WriteActionDirective, TooltipDirective],
  providers: [QuotaStore],
  templateUrl: './quotas.component.html',
  styleUrl: '../acls/acls.component.css',
})
export class QuotasComponent {
  protected readonly store = inject(QuotaStore);
  private readonly confirm = inject(ConfirmService);
  private readonly toasts = inject(ToastService);

  readonly clusterId = input.required<string>();

  protected readonly names = QUOTA_NAMES;
  protected readonly entityLabel = entityLabel;

  protected readonly newEntity = new FormGroup({
    user: new FormControl('', { nonNullable: true }),
    clientId: new FormControl('', { nonNullable: true }),
    ip: new FormControl('', { nonNullable: true }),
  });

  constructor() {
    effect(() => {
      const clusterId = this.clusterId();
      untracked(() => void this.store.open(clusterId));
    });
  }

  protected changed(row: number): boolean {
    const quota = this.store.quotas()[row];
    return quota !== undefined && JSON.stringify(draftsOf(quota.values)) !== JSON.stringify(this.store.drafts()[row]);
  }

  protected async save(row: number): Promise<void> {
    const quota = this.store.quotas()[row];
    const change = quotaChange(quota.values, this.store.drafts()[row]);
    if (typeof change === 'string') {
      this.toasts.error(change);
      return;
    }
    await this.send(row, quota.entity, change.set, change.remove);
  }

  protected async removeAll(row: number): Promise<void> {
    const quota = this.store.quotas()[row];
    const ok = await this.confirm.confirm({
      title: 'Remove quotas',
      message: `Remove every quota of ${entityLabel(quota.entity)}? Its clients are then limited only by the defaults.`,
      confirmLabel: 'Remove',
      danger: true,
    });
    if (ok) {
      await this.send(row, quota.entity, {}, Object.keys(quota.values));
    }
  }

  /** A new entity starts as a row of its own; its quotas are typed in that row. */
  protected addEntity(): void {
    // The first load would replace a row added before it.
    if (!this.store.loaded()) return;
    const v = this.newEntity.getRawValue();
    const entity: QuotaEntity = {};
    if (v.user.trim() !== '') entity.user = v.user.trim();
    if (v.clientId.trim() !== '') entity.clientId = v.clientId.trim();
    if (v.ip.trim() !== '') entity.ip = v.ip.trim();
    if (Object.keys(entity).length === 0) {
      this.toasts.error('Name a user, a client ID or an IP address (or “<default>”).');
      return;
    }
    this.store.add(entity);
    this.newEntity.reset();
  }

  private async send(row: number, entity: QuotaEntity, set: Record<string, number>, remove: string[]): Promise<void> {
    try {
      await this.store.alter(row, set, remove);
      this.toasts.success('Quotas saved', entityLabel(entity));
    } catch {
      // The interceptor's toast tells the reason; the typed values stay.
    }
  }
}
