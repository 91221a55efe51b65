import { NgTemplateOutlet } from '@angular/common';
import { DIALOG_DATA, Dialog, DialogRef } from '@angular/cdk/dialog';
import { ChangeDetectionStrategy, Component, computed, inject, signal } from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';
import { NonNullableFormBuilder, ReactiveFormsModule, Validators } from '@angular/forms';
import { Observable } from 'rxjs';
import { openDialog } from '../../shared/dialog/dialog';
import { DialogHeaderComponent } from '../../shared/dialog/dialog-header.component';
import { DialogSend } from '../../shared/dialog/dialog-send';
import { DialogFooterComponent } from '../../shared/dialog/dialog-footer.component';
import { IconComponent } from '../../shared/icon/icon.component';
import { SpinnerComponent } from '../../shared/spinner/spinner.component';
import { CountPipe, NumberPipe } from '../../shared/format/format.pipes';
import { ToastService } from '../../shared/toast/toast.service';
import { Cluster, ConnectionTestResult, RegistryTestResult, SchemaRegistryAuth } from '../cluster.model';
import { ClusterStore } from '../cluster.store';
import { REGISTRY_FIELDS, buildRequest, isOauth, isUserPass, usesSasl, usesSsl } from './build-request';

/** Empty for adding; holds the cluster to edit otherwise. */
export interface ClusterFormData {
  cluster?: Cluster;
}

export const PROTOCOLS = ['PLAINTEXT', 'SSL', 'SASL_PLAINTEXT', 'SASL_SSL'] as const;
export const MECHANISMS = ['PLAIN', 'SCRAM_SHA_256', 'SCRAM_SHA_512', 'OAUTHBEARER'] as const;
export const MECHANISM_LABELS: Record<string, string> = {
  PLAIN: 'PLAIN',
  SCRAM_SHA_256: 'SCRAM-SHA-256',
  SCRAM_SHA_512: 'SCRAM-SHA-512',
  OAUTHBEARER: 'OAuth Bearer',
};
export const REGISTRY_AUTHS: readonly { value: SchemaRegistryAuth; label: string }[] = [
  { value: 'NONE', label: 'None' },
  { value: 'BASIC', label: 'Basic (user and password)' },
  { value: 'BEARER', label: 'Bearer token' },
];
export const SWATCHES = ['#23408e', '#5a7fd6', '#c9782a', '#a4362b', '#7a5fa8', '#2f7d4f'] as const;
export const NAME_MAX = 150;

/** Opens the form as every console dialog opens; emits the saved cluster, or undefined when cancelled. */
export function openClusterForm(dialog: Dialog, data: ClusterFormData): Observable<Cluster | undefined> {
  return openDialog<Cluster, ClusterFormData>(dialog, ClusterFormDialogComponent, data).closed;
}

@Component({
  selector: 'app-cluster-form-dialog',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [ReactiveFormsModule, NgTemplateOutlet, IconComponent, SpinnerComponent, NumberPipe, CountPipe, DialogHeaderComponent, DialogFooterComponent],
  templateUrl: './cluster-form-dialog.component.html',
  styleUrl: './cluster-form-dialog.component.css',
})
export class ClusterFormDialogComponent {
  private readonly ref = inject<DialogRef<Cluster>>(DialogRef);
  private readonly data = inject<ClusterFormData | null>(DIALOG_DATA, { optional: true });
  private readonly clusters = inject(ClusterStore);
  private readonly toasts = inject(ToastService);
  private readonly fb = inject(NonNullableFormBuilder);

  protected readonly protocols = PROTOCOLS;
  protected readonly mechanisms = MECHANISMS;
  protected readonly mechanismLabels = MECHANISM_LABELS;
  protected readonly swatches = SWATCHES;
  protected readonly registryAuths = REGISTRY_AUTHS;
  protected readonly editing = !!this.data?.cluster;
  protected readonly secretPlaceholder = this.editing ? '•••••• (unchanged)' : '';

  protected readonly form = this.initialForm(this.data?.cluster);

  protected readonly send = new DialogSend();
  protected readonly testing = signal(false);
  protected readonly testResult = signal<ConnectionTestResult | null>(null);
  protected readonly testingRegistry = signal(false);
  protected readonly registryResult = signal<RegistryTestResult | null>(null);

  protected readonly protocol = toSignal(this.form.controls.securityProtocol.valueChanges, {
    initialValue: this.form.controls.securityProtocol.value,
  });
  protected readonly mechanism = toSignal(this.form.controls.saslMechanism.valueChanges, {
    initialValue: this.form.controls.saslMechanism.value,
  });
  protected readonly registryUrl = toSignal(this.form.controls.schemaRegistryUrl.valueChanges, {
    initialValue: this.form.controls.schemaRegistryUrl.value,
  });
  protected readonly registryAuth = toSignal(this.form.controls.schemaRegistryAuth.valueChanges, {
    initialValue: this.form.controls.schemaRegistryAuth.value,
  });
  protected readonly registryTrust = toSignal(this.form.controls.schemaRegistryTrust.valueChanges, {
    initialValue: this.form.controls.schemaRegistryTrust.value,
  });
  protected readonly hasRegistry = computed(() => this.registryUrl().trim() !== '');
  protected readonly color = toSignal(this.form.controls.color.valueChanges, { initialValue: this.form.controls.color.value });
  protected readonly usesSasl = computed(() => usesSasl(this.protocol()));
  protected readonly usesSsl = computed(() => usesSsl(this.protocol()));
  protected readonly isOauth = computed(() => isOauth(this.protocol(), this.mechanism()));
  protected readonly isUserPass = computed(() => isUserPass(this.protocol(), this.mechanism()));

  protected close(): void {
    this.ref.close();
  }

  protected pickColour(colour: string): void {
    this.form.controls.color.setValue(colour);
  }

  protected async test(): Promise<void> {
    if (this.form.controls.bootstrapServers.value === '') {
      return;
    }
    this.testing.set(true);
    this.testResult.set(null);
    try {
      // Built from the form even when editing, so stored secrets are used only if typed again.
      const result = await this.clusters.testUnsaved(buildRequest(this.form.getRawValue()));
      this.testResult.set(result);
    } catch {
      // The interceptor's toast tells the reason.
    } finally {
      this.testing.set(false);
    }
  }

  protected async testRegistry(): Promise<void> {
    if (!this.hasRegistry()) {
      return;
    }
    this.testingRegistry.set(true);
    this.registryResult.set(null);
    // Untouched registry settings of a saved cluster are tested as stored, secrets included; anything typed is
    // tested as typed, so a stored secret is used only while its field is left alone.
    const saved = this.data?.cluster;
    const untouched = saved && REGISTRY_FIELDS.every((name) => this.form.controls[name].pristine);
    try {
      this.registryResult.set(await this.clusters.testRegistry(buildRequest(this.form.getRawValue()), untouched ? saved.id : undefined));
    } catch {
      // The interceptor's toast tells the reason.
    } finally {
      this.testingRegistry.set(false);
    }
  }

  protected async save(): Promise<void> {
    if (this.form.invalid) {
      this.form.markAllAsTouched();
      return;
    }
    const request = buildRequest(this.form.getRawValue());
    const editing = this.data?.cluster;
    await this.send.run(() => this.clusters.save(request, editing?.id), 'Could not save the cluster.', (saved) => {
      this.toasts.success(editing ? 'Cluster updated' : 'Cluster added', saved.name);
      this.ref.close(saved);
    });
  }

  private initialForm(cluster: Cluster | undefined) {
    const c = cluster;
    // Secrets and identities never come back from the agent, so those fields start empty.
    return this.fb.group({
      name: [c?.name ?? '', [Validators.required, Validators.maxLength(NAME_MAX)]],
      bootstrapServers: [c?.bootstrapServers ?? '', Validators.required],
      description: [c?.description ?? ''],
      color: [c?.color || SWATCHES[0]],
      securityProtocol: [c?.securityProtocol ?? 'PLAINTEXT'],
      saslMechanism: [c?.saslMechanism || 'PLAIN'],
      saslUsername: [''],
      saslPassword: [''],
      oauthTokenEndpoint: [c?.oauthTokenEndpoint ?? ''],
      oauthClientId: [''],
      oauthClientSecret: [''],
      oauthScope: [c?.oauthScope ?? ''],
      sslTruststoreLocation: [c?.sslTruststoreLocation ?? ''],
      sslTruststorePassword: [''],
      sslKeystoreLocation: [c?.sslKeystoreLocation ?? ''],
      sslKeystorePassword: [''],
      sslKeyPassword: [''],
      schemaRegistryUrl: [c?.schemaRegistryUrl ?? '', Validators.pattern(/^\s*(https?:\/\/\S+)?\s*$/i)],
      schemaRegistryAuth: [(c?.schemaRegistryAuth ?? 'NONE') as SchemaRegistryAuth],
      schemaRegistryUsername: [c?.schemaRegistryUsername ?? ''],
      schemaRegistryPassword: [''],
      schemaRegistryToken: [''],
      schemaRegistryTrust: [(c?.schemaRegistryTruststoreLocation ? 'own' : 'connection') as 'connection' | 'own'],
      schemaRegistryTruststoreLocation: [c?.schemaRegistryTruststoreLocation ?? ''],
      schemaRegistryTruststorePassword: [''],
      readOnly: [c?.readOnly ?? false],
    });
  }
}
