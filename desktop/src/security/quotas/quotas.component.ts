import { ChangeDetectionStrategy, Component, effect, inject, input, signal, untracked } from '@angular/core';
import { FormControl, FormGroup, ReactiveFormsModule } from '@angular/forms';
import { firstValueFrom } from 'rxjs';
import { ConfirmService } from '../../shared/confirm/confirm.service';
import { EmptyStateComponent } from '../../shared/empty-state/empty-state.component';
import { IconComponent } from '../../shared/icon/icon.component';
import { SpinnerComponent } from '../../shared/spinner/spinner.component';
import { ToastService } from '../../shared/toast/toast.service';
import { QUOTA_NAMES, Quota, QuotaEntity, entityLabel } from '../security.model';
import { SecurityService } from '../security.service';
import { quotaChange } from './quota-change';

/** One row's inputs: the text of each quota, '' for none. */
type Drafts = Record<string, string>;
import { WriteActionDirective } from '../../clusters/write-action.directive';
import { TooltipDirective } from '../../shared/tooltip/tooltip.directive';

@Component({
  selector: 'app-quotas',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [ReactiveFormsModule, IconComponent, SpinnerComponent, EmptyStateComponent, WriteActionDirective, TooltipDirective],
  templateUrl: './quotas.component.html',
  styleUrl: '../acls/acls.component.css',
})
export class QuotasComponent {
  private readonly security = inject(SecurityService);
  private readonly confirm = inject(ConfirmService);
  private readonly toasts = inject(ToastService);

  readonly clusterId = input.required<string>();

  protected readonly names = QUOTA_NAMES;
  protected readonly entityLabel = entityLabel;
  protected readonly quotas = signal<Quota[]>([]);
  protected readonly drafts = signal<Drafts[]>([]);
  protected readonly loading = signal(false);
  protected readonly loaded = signal(false);
  protected readonly saving = signal<number | null>(null);

  protected readonly newEntity = new FormGroup({
    user: new FormControl('', { nonNullable: true }),
    clientId: new FormControl('', { nonNullable: true }),
    ip: new FormControl('', { nonNullable: true }),
  });

  constructor() {
    effect(() => {
      this.clusterId();
      untracked(() => void this.load());
    });
  }

  protected async load(): Promise<void> {
    this.loading.set(true);
    try {
      const quotas = await firstValueFrom(this.security.quotas(this.clusterId()));
      this.quotas.set(quotas);
      this.drafts.set(quotas.map((q) => draftsOf(q.values)));
      this.loaded.set(true);
    } catch {
      // The interceptor's toast tells the reason; the rows stay.
    } finally {
      this.loading.set(false);
    }
  }

  protected edit(row: number, name: string, text: string): void {
    this.drafts.update((all) => all.map((d, i) => (i === row ? { ...d, [name]: text } : d)));
  }

  protected changed(row: number): boolean {
    const quota = this.quotas()[row];
    return quota !== undefined && JSON.stringify(draftsOf(quota.values)) !== JSON.stringify(this.drafts()[row]);
  }

  protected async save(row: number): Promise<void> {
    const quota = this.quotas()[row];
    const change = quotaChange(quota.values, this.drafts()[row]);
    if (typeof change === 'string') {
      this.toasts.error(change);
      return;
    }
    await this.send(row, quota.entity, change.set, change.remove);
  }

  protected async removeAll(row: number): Promise<void> {
    const quota = this.quotas()[row];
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
    const v = this.newEntity.getRawValue();
    const entity: QuotaEntity = {};
    if (v.user.trim() !== '') entity.user = v.user.trim();
    if (v.clientId.trim() !== '') entity.clientId = v.clientId.trim();
    if (v.ip.trim() !== '') entity.ip = v.ip.trim();
    if (Object.keys(entity).length === 0) {
      this.toasts.error('Name a user, a client ID or an IP address (or “<default>”).');
      return;
    }
    this.quotas.update((all) => [...all, { entity, values: {} }]);
    this.drafts.update((all) => [...all, draftsOf({})]);
    this.newEntity.reset();
  }

  private async send(row: number, entity: QuotaEntity, set: Record<string, number>, remove: string[]): Promise<void> {
    this.saving.set(row);
    try {
      const now = await firstValueFrom(this.security.alterQuota(this.clusterId(), entity, set, remove));
      this.quotas.update((all) => all.map((q, i) => (i === row ? now : q)));
      this.drafts.update((all) => all.map((d, i) => (i === row ? draftsOf(now.values) : d)));
      this.toasts.success('Quotas saved', entityLabel(entity));
    } catch {
      // The interceptor's toast tells the reason; the typed values stay.
    } finally {
      this.saving.set(null);
    }
  }
}

function draftsOf(values: Record<string, number>): Drafts {
  return Object.fromEntries(QUOTA_NAMES.map((n) => [n, values[n] === undefined ? '' : String(values[n])]));
}
