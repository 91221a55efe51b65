import { ChangeDetectionStrategy, Component, effect, inject, input, signal, untracked } from '@angular/core';
import { AbstractControl, FormControl, FormGroup, ReactiveFormsModule, ValidationErrors, Validators } from '@angular/forms';
import { ConfirmService } from '../../shared/confirm/confirm.service';
import { EmptyStateComponent } from '../../shared/empty-state/empty-state.component';
import { IconComponent } from '../../shared/icon/icon.component';
import { SpinnerComponent } from '../../shared/spinner/spinner.component';
import { ToastService } from '../../shared/toast/toast.service';
import { ScramMechanism, ScramUser } from '../security.model';
import { ScramUserStore } from './scram-user.store';

/** The two password fields must agree. */
function samePasswords(group: AbstractControl): ValidationErrors | null {
  const { password, repeat } = group.value as { password: string; repeat: string };
  return password === repeat ? null : { mismatch: true };
}
import { WriteActionDirective } from '../../clusters/write-action.directive';
import { TooltipDirective } from '../../shared/tooltip/tooltip.directive';

@Component({
  selector: 'app-scram-users',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [ReactiveFormsModule, IconComponent, SpinnerComponent, EmptyStateComponent, WriteActionDirective, TooltipDirective],
  providers: [ScramUserStore],
  templateUrl: './scram-users.component.html',
  styleUrl: '../acls/acls.component.css',
})
export class ScramUsersComponent {
  protected readonly store = inject(ScramUserStore);
  private readonly confirm = inject(ConfirmService);
  private readonly toasts = inject(ToastService);

  readonly clusterId = input.required<string>();

  protected readonly formOpen = signal(false);
  protected readonly saving = signal(false);
  protected readonly form = new FormGroup(
    {
      user: new FormControl('', { nonNullable: true, validators: [Validators.required] }),
      mechanism: new FormControl<ScramMechanism>('SCRAM_SHA_512', { nonNullable: true }),
      iterations: new FormControl(8192, { nonNullable: true, validators: [Validators.min(4096), Validators.max(16384)] }),
      password: new FormControl('', { nonNullable: true, validators: [Validators.required] }),
      repeat: new FormControl('', { nonNullable: true }),
    },
    { validators: samePasswords },
  );

  constructor() {
    effect(() => {
      const clusterId = this.clusterId();
      untracked(() => void this.store.open(clusterId));
    });
  }

  /** Opens the form for a new user, or for another password of one listed. */
  protected open(user = ''): void {
    this.form.reset({ user, mechanism: 'SCRAM_SHA_512', iterations: 8192, password: '', repeat: '' });
    this.formOpen.set(true);
  }

  protected async save(): Promise<void> {
    if (this.form.invalid || this.saving()) return;
    const v = this.form.getRawValue();
    this.saving.set(true);
    try {
      await this.store.save(v.user.trim(), v.mechanism, v.iterations, v.password);
      this.toasts.success('User saved', v.user.trim());
      this.formOpen.set(false);
    } catch {
      // The interceptor's toast tells the reason.
    } finally {
      // The password does not stay in the form once sent.
      this.form.patchValue({ password: '', repeat: '' });
      this.saving.set(false);
    }
  }

  protected async confirmDelete(user: ScramUser): Promise<void> {
    const ok = await this.confirm.confirm({
      title: 'Delete user',
      message: `Delete the SCRAM user ${user.user} (${user.credentials.map((c) => c.mechanism).join(', ')})? Its clients can no longer log in.`,
      confirmLabel: 'Delete',
      danger: true,
    });
    if (!ok) return;
    try {
      await this.store.remove(user.user);
      this.toasts.success('User deleted', user.user);
    } catch {
      // The interceptor's toast tells the reason.
    }
  }
}
