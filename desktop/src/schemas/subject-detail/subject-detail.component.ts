import { ChangeDetectionStrategy, Component, computed, effect, inject, input, signal, untracked } from '@angular/core';
import { FormControl, ReactiveFormsModule } from '@angular/forms';
import { Router, RouterLink } from '@angular/router';
import { JsonViewerComponent } from '../../messages/json-viewer/json-viewer.component';
import { errorMessage } from '../../shared/api/error-body';
import { ConfirmService } from '../../shared/confirm/confirm.service';
import { IconComponent } from '../../shared/icon/icon.component';
import { SpinnerComponent } from '../../shared/spinner/spinner.component';
import { ToastService } from '../../shared/toast/toast.service';
import { TooltipDirective } from '../../shared/tooltip/tooltip.directive';
import { COMPATIBILITY_LEVELS, SchemaType, schemaTypeLabel } from '../schema.model';
import { schemaDiff, schemaText } from '../schema-text';
import { SubjectListStore } from '../subject-list.store';
import { SubjectDetailStore } from './subject-detail.store';

const REGISTER_TYPES: readonly SchemaType[] = ['AVRO', 'PROTOBUF', 'JSON'];

/** One subject: its versions, a version's schema or the diff of two, a new version, its compatibility and deletes. */
@Component({
  selector: 'app-subject-detail',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [ReactiveFormsModule, RouterLink, IconComponent, SpinnerComponent, JsonViewerComponent, TooltipDirective],
  providers: [SubjectDetailStore],
  templateUrl: './subject-detail.component.html',
  styleUrl: './subject-detail.component.css',
})
export class SubjectDetailComponent {
  protected readonly store = inject(SubjectDetailStore);
  private readonly list = inject(SubjectListStore);
  private readonly confirm = inject(ConfirmService);
  private readonly toasts = inject(ToastService);
  private readonly router = inject(Router);

  readonly clusterId = input.required<string>();
  readonly subject = input.required<string>();

  protected readonly levels = COMPATIBILITY_LEVELS;
  protected readonly registerTypes = REGISTER_TYPES;
  protected readonly typeLabel = schemaTypeLabel;

  protected readonly compareWith = new FormControl('', { nonNullable: true });
  protected readonly newSchema = new FormControl('', { nonNullable: true });
  protected readonly newType = new FormControl<SchemaType>('AVRO', { nonNullable: true });
  protected readonly registering = signal(false);
  protected readonly registerError = signal<string | null>(null);

  protected readonly shownText = computed(() => {
    const shown = this.store.shown();
    return shown ? schemaText(shown.schema, shown.schemaType) : '';
  });
  protected readonly isProtobuf = computed(() => (this.store.shown()?.schemaType ?? '').toUpperCase() === 'PROTOBUF');
  protected readonly diff = computed(() => {
    const older = this.store.compared();
    const newer = this.store.shown();
    return older && newer ? schemaDiff(schemaText(older.schema, older.schemaType), schemaText(newer.schema, newer.schemaType)) : null;
  });
  protected readonly otherVersions = computed(() => this.store.versions().filter((v) => v !== this.store.shown()?.version));

  constructor() {
    effect(() => {
      const clusterId = this.clusterId();
      const subject = this.subject();
      untracked(() => void this.store.open(clusterId, subject));
    });
    // A new version is registered in the subject's own kind unless the user picks another.
    effect(() => {
      const type = (this.store.shown()?.schemaType ?? 'AVRO').toUpperCase();
      untracked(() => this.newType.setValue(type === 'JSON_SCHEMA' ? 'JSON' : (type as SchemaType)));
    });
    this.compareWith.valueChanges.subscribe((version) => void this.store.compare(version === '' ? null : Number(version)));
  }

  protected show(version: number): void {
    this.compareWith.setValue('', { emitEvent: false });
    void this.store.show(version);
  }

  protected async setCompatibility(level: string): Promise<void> {
    try {
      await this.store.setCompatibility(level);
      this.toasts.success('Compatibility changed', `${this.subject()}: ${level}`);
    } catch {
      // The interceptor's toast tells the reason; the level shown stays the registry's.
    }
  }

  protected async register(): Promise<void> {
    const schema = this.newSchema.value.trim();
    if (schema === '' || this.registering()) {
      this.registerError.set(schema === '' ? 'Type the schema to register.' : this.registerError());
      return;
    }
    this.registering.set(true);
    this.registerError.set(null);
    try {
      // References stay those of the version shown: a new version of a schema that imports others imports them too.
      const references = this.store.shown()?.references ?? [];
      const registered = await this.store.register({ schema, schemaType: this.newType.value, references });
      this.newSchema.setValue('');
      this.compareWith.setValue('', { emitEvent: false });
      this.toasts.success(`Version ${registered.version} registered`, `${this.subject()} · id ${registered.id}`);
    } catch (failure) {
      // The registry's own sentence, e.g. why the schema is incompatible or invalid.
      this.registerError.set(errorMessage(failure, 'Could not register the schema.'));
    } finally {
      this.registering.set(false);
    }
  }

  protected async deleteVersion(version: number): Promise<void> {
    const ok = await this.confirm.confirm({
      title: `Delete version ${version}?`,
      message: `Version ${version} of “${this.subject()}” is soft-deleted: producers can no longer pick it, while records already written with its id still decode.`,
      confirmLabel: 'Delete version',
      danger: true,
    });
    if (!ok) {
      return;
    }
    try {
      const subjectLeft = await this.store.deleteVersion(version);
      this.toasts.success(`Version ${version} deleted`, this.subject());
      if (!subjectLeft) {
        this.leave();
      }
    } catch {
      // The interceptor's toast tells the reason.
    }
  }

  protected async deleteSubject(): Promise<void> {
    const ok = await this.confirm.confirm({
      title: `Delete subject “${this.subject()}”?`,
      message: 'Every version of the subject is soft-deleted: producers can no longer use it, while records already written with its ids still decode.',
      confirmLabel: 'Delete subject',
      danger: true,
    });
    if (!ok) {
      return;
    }
    try {
      await this.store.deleteSubject();
      this.toasts.success('Subject deleted', this.subject());
      this.leave();
    } catch {
      // The interceptor's toast tells the reason.
    }
  }

  private leave(): void {
    this.list.removeLocal(this.subject());
    void this.router.navigate(['/clusters', this.clusterId(), 'schemas']);
  }
}
