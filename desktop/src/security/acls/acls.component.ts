import { ChangeDetectionStrategy, Component, effect, inject, input, signal, untracked } from '@angular/core';
import { FormControl, FormGroup, ReactiveFormsModule, Validators } from '@angular/forms';
import { firstValueFrom } from 'rxjs';
import { ConfirmService } from '../../shared/confirm/confirm.service';
import { EmptyStateComponent } from '../../shared/empty-state/empty-state.component';
import { NumberPipe } from '../../shared/format/format.pipes';
import { IconComponent } from '../../shared/icon/icon.component';
import { PagerComponent } from '../../shared/pager/pager.component';
import { SpinnerComponent } from '../../shared/spinner/spinner.component';
import { ToastService } from '../../shared/toast/toast.service';
import { AclListStore } from '../acl-list.store';
import {
  AccessCheck,
  AclBinding,
  AclFilter,
  NO_AUTHORIZER,
  NO_FILTER,
  OPERATIONS,
  PATTERN_TYPES,
  RESOURCE_TYPES,
  bindingLabel,
  withUserPrefix,
} from '../security.model';
import { SecurityService } from '../security.service';
import { WriteActionDirective } from '../../clusters/write-action.directive';
import { TooltipDirective } from '../../shared/tooltip/tooltip.directive';

@Component({
  selector: 'app-acls',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [ReactiveFormsModule, IconComponent, SpinnerComponent, EmptyStateComponent, NumberPipe, PagerComponent, WriteActionDirective, TooltipDirective],
  templateUrl: './acls.component.html',
  styleUrl: './acls.component.css',
})
export class AclsComponent {
  private readonly confirm = inject(ConfirmService);
  private readonly toasts = inject(ToastService);
  private readonly security = inject(SecurityService);
  protected readonly store = inject(AclListStore);

  readonly clusterId = input.required<string>();

  protected readonly resourceTypes = RESOURCE_TYPES;
  protected readonly patternTypes = PATTERN_TYPES;
  protected readonly operations = OPERATIONS;

  protected readonly filter = new FormGroup({
    principal: new FormControl('', { nonNullable: true }),
    resourceType: new FormControl('', { nonNullable: true }),
    resourceName: new FormControl('', { nonNullable: true }),
    patternType: new FormControl('', { nonNullable: true }),
    operation: new FormControl('', { nonNullable: true }),
    permission: new FormControl('', { nonNullable: true }),
  });

  protected readonly formOpen = signal(false);
  protected readonly saving = signal(false);
  protected readonly form = new FormGroup({
    principal: new FormControl('User:', { nonNullable: true, validators: [Validators.required] }),
    host: new FormControl('*', { nonNullable: true, validators: [Validators.required] }),
    resourceType: new FormControl('TOPIC', { nonNullable: true }),
    resourceName: new FormControl('', { nonNullable: true, validators: [Validators.required] }),
    patternType: new FormControl('LITERAL', { nonNullable: true }),
    permission: new FormControl<'ALLOW' | 'DENY'>('ALLOW', { nonNullable: true }),
  });
  protected readonly chosenOperations = signal<ReadonlySet<string>>(new Set(['READ']));

  protected readonly checkOpen = signal(false);
  protected readonly checking = signal(false);
  protected readonly checkResult = signal<AccessCheck | null>(null);
  protected readonly check = new FormGroup({
    principal: new FormControl('User:', { nonNullable: true, validators: [Validators.required] }),
    host: new FormControl('*', { nonNullable: true }),
    operation: new FormControl('READ', { nonNullable: true }),
    resourceType: new FormControl('TOPIC', { nonNullable: true }),
    resourceName: new FormControl('', { nonNullable: true, validators: [Validators.required] }),
  });

  constructor() {
    effect(() => {
      const clusterId = this.clusterId();
      untracked(() => {
        const s = this.store;
        this.filter.setValue(
          {
            principal: s.principal(),
            resourceType: s.resourceType(),
            resourceName: s.resourceName(),
            patternType: s.patternType(),
            operation: s.operation(),
            permission: s.permission(),
          },
          { emitEvent: false },
        );
        void this.store.init(clusterId);
      });
    });
  }

  protected applyFilter(): void {
    const value: AclFilter = { ...NO_FILTER, ...this.filter.getRawValue() };
    value.principal = withUserPrefix(value.principal);
    // MATCH needs a type and a name; without them it is no filter the agent can apply.
    if (value.patternType === 'MATCH' && (value.resourceType === '' || value.resourceName.trim() === '')) {
      this.toasts.error('Choose a resource type and a name to find every binding that applies to it.');
      return;
    }
    void this.store.setFilters(value);
  }

  protected clearFilter(): void {
    this.filter.setValue({ ...NO_FILTER });
    void this.store.setFilters(NO_FILTER);
  }

  protected toggleOperation(operation: string): void {
    const next = new Set(this.chosenOperations());
    if (next.has(operation)) next.delete(operation);
    else next.add(operation);
    this.chosenOperations.set(next);
  }

  /** Fills the principal's "User:" when only a name was typed. */
  protected helpPrincipal(control: FormControl<string>): void {
    control.setValue(withUserPrefix(control.value));
  }

  protected async save(): Promise<void> {
    if (this.form.invalid || this.chosenOperations().size === 0 || this.saving()) {
      return;
    }
    const v = this.form.getRawValue();
    const bindings: AclBinding[] = [...this.chosenOperations()].map((operation) => ({
      principal: withUserPrefix(v.principal),
      host: v.host.trim() || '*',
      operation,
      permission: v.permission,
      resourceType: v.resourceType,
      resourceName: v.resourceName.trim(),
      patternType: v.patternType,
    }));
    this.saving.set(true);
    try {
      await this.store.create(bindings);
      this.toasts.success(bindings.length === 1 ? 'Binding created' : `${bindings.length} bindings created`);
      this.formOpen.set(false);
    } catch {
      // The interceptor's toast tells the reason; the form keeps what was typed.
    } finally {
      this.saving.set(false);
    }
  }

  protected async confirmDelete(binding: AclBinding): Promise<void> {
    const ok = await this.confirm.confirm({
      title: 'Delete binding',
      message: `Delete the binding ${bindingLabel(binding)}? Clients that rely on it lose that right at once.`,
      confirmLabel: 'Delete',
      danger: true,
    });
    if (!ok) return;
    try {
      await this.store.remove(JSON.stringify(binding));
      this.toasts.success('Binding deleted', bindingLabel(binding));
    } catch {
      // The interceptor's toast tells the reason.
    }
  }

  protected async runCheck(): Promise<void> {
    if (this.check.invalid || this.checking()) return;
    const v = this.check.getRawValue();
    this.checking.set(true);
    try {
      this.checkResult.set(
        await firstValueFrom(
          this.security.checkAccess(this.clusterId(), { ...v, principal: withUserPrefix(v.principal), host: v.host.trim() || '*' }),
        ),
      );
    } catch {
      this.checkResult.set(null);
    } finally {
      this.checking.set(false);
    }
  }

  protected readonly label = bindingLabel;
  protected readonly noAuthorizer = () => this.store.refusal() === NO_AUTHORIZER;
}
