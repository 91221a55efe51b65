import { NgTemplateOutlet } from '@angular/common';
import { ChangeDetectionStrategy, Component, computed, effect, inject, input, signal, untracked } from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';
import { FormArray, FormControl, FormGroup, ReactiveFormsModule, Validators } from '@angular/forms';
import { Router, RouterLink } from '@angular/router';
import { Dialog } from '@angular/cdk/dialog';
import { firstValueFrom } from 'rxjs';
import { errorMessage } from '../../shared/api/error-body';
import { IconComponent } from '../../shared/icon/icon.component';
import { SpinnerComponent } from '../../shared/spinner/spinner.component';
import { ToastService } from '../../shared/toast/toast.service';
import { JsonViewerComponent } from '../json-viewer/json-viewer.component';
import { checkJson } from '../json-viewer/pretty-json';
import { ProduceResult } from '../message.model';
import { MessageService } from '../message.service';
import { SIDE_FORMATS, buildProduceRequest } from '../produce-request';
import { ProduceDraft } from '../produce-draft';
import { openImportFile } from '../import-file-dialog/import-file-dialog.component';
import { SchemaPicker } from './schema-picker';
import { TooltipDirective } from '../../shared/tooltip/tooltip.directive';
import { WriteActionDirective } from '../../clusters/write-action.directive';

const headerRow = () =>
  new FormGroup({
    key: new FormControl('', { nonNullable: true }),
    value: new FormControl('', { nonNullable: true }),
  });

/** Writes one record to a topic: key, value (as text, base64 or JSON through a registered schema), headers and an optional partition. */
@Component({
  selector: 'app-message-producer',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [ReactiveFormsModule, NgTemplateOutlet, RouterLink, IconComponent, SpinnerComponent, JsonViewerComponent, TooltipDirective, WriteActionDirective],
  templateUrl: './message-producer.component.html',
  styleUrl: './message-producer.component.css',
})
export class MessageProducerComponent {
  private readonly messages = inject(MessageService);
  private readonly toasts = inject(ToastService);
  private readonly dialog = inject(Dialog);
  /** A record to send again ("Edit and send"), handed over with the navigation here; applied once. */
  private draft = readDraft(inject(Router));

  readonly clusterId = input.required<string>();
  readonly topicName = input.required<string>();

  protected readonly keyFormats = SIDE_FORMATS;
  protected readonly valueFormats = [...SIDE_FORMATS, { value: 'NULL' as const, label: 'Null (tombstone)' }];
  protected readonly keyPicker = new SchemaPicker('key', () => this.clusterId());
  protected readonly valuePicker = new SchemaPicker('value', () => this.clusterId());

  protected readonly form = new FormGroup({
    key: new FormControl('', { nonNullable: true }),
    value: new FormControl('', { nonNullable: true }),
    partition: new FormControl<number | null>(null, Validators.min(0)),
    headers: new FormArray<ReturnType<typeof headerRow>>([]),
  });

  protected readonly producing = signal(false);
  protected readonly jsonError = signal<string | null>(null);
  protected readonly lastResult = signal<ProduceResult | null>(null);
  protected readonly formError = signal<string | null>(null);
  /** Headers of the record edited that the producer cannot write (not text), left out. */
  protected readonly leftOutHeaders = signal(0);

  protected readonly valueEncoding = this.valuePicker.current;
  protected readonly previewValue = toSignal(this.form.controls.value.valueChanges, { initialValue: this.form.controls.value.value });
  protected readonly isNullValue = computed(() => this.valueEncoding() === 'NULL');
  protected readonly showPreview = computed(() => this.valueEncoding() !== 'BASE64' && this.previewValue().trim() !== '');

  constructor() {
    // Each topic starts with its own default subjects.
    effect(() => {
      const topicName = this.topicName();
      untracked(() => {
        this.keyPicker.resetSubject(topicName);
        this.valuePicker.resetSubject(topicName);
        if (this.draft) {
          this.fill(this.draft);
          this.draft = null;
        }
      });
    });
  }

  /** The fields as the record had them: key, value (decoded, with its schema), headers and partition. */
  private fill(draft: ProduceDraft): void {
    this.form.controls.headers.clear();
    for (const header of draft.headers) {
      const row = headerRow();
      row.setValue(header);
      this.form.controls.headers.push(row);
    }
    this.form.patchValue({ key: draft.key.text, value: draft.value.text, partition: draft.partition });
    for (const [picker, side] of [
      [this.keyPicker, draft.key],
      [this.valuePicker, draft.value],
    ] as const) {
      picker.format.setValue(side.format);
      if (side.subject !== '') picker.subject.setValue(side.subject);
      picker.version.setValue(side.version === null ? '' : String(side.version));
    }
    this.leftOutHeaders.set(draft.leftOutHeaders);
  }

  protected importFile(): void {
    openImportFile(this.dialog, { clusterId: this.clusterId(), topicName: this.topicName() });
  }

  protected addHeader(): void {
    this.form.controls.headers.push(headerRow());
  }

  protected removeHeader(index: number): void {
    this.form.controls.headers.removeAt(index);
  }

  protected prettify(): void {
    const check = checkJson(this.form.controls.value.value);
    if (check.ok) {
      this.form.controls.value.setValue(check.text);
      this.jsonError.set(null);
    } else {
      this.jsonError.set(check.error);
    }
  }

  protected validateJson(): void {
    const check = checkJson(this.form.controls.value.value);
    if (check.ok) {
      this.jsonError.set(null);
      this.toasts.success('Valid JSON');
    } else {
      this.jsonError.set(check.error);
    }
  }

  protected async produce(): Promise<void> {
    if (this.form.invalid || this.producing()) {
      this.form.markAllAsTouched();
      return;
    }
    const request = buildProduceRequest(
      {
        ...this.form.getRawValue(),
        keyEncoding: this.keyPicker.encoding(),
        valueEncoding: this.valuePicker.encoding(),
        keySchema: this.keyPicker.choice(),
        valueSchema: this.valuePicker.choice(),
      },
      this.topicName(),
    );
    this.producing.set(true);
    this.formError.set(null);
    try {
      const result = await firstValueFrom(this.messages.produce(this.clusterId(), this.topicName(), request));
      this.producing.set(false);
      this.lastResult.set(result);
      this.toasts.success('Message produced', `partition ${result.partition} · offset ${result.offset}`);
    } catch (failure) {
      // The interceptors have shown the general toast; the box keeps the agent's sentence on screen.
      this.producing.set(false);
      this.formError.set(errorMessage(failure, 'Could not produce the message.'));
    }
  }
}

/** The draft handed over with the navigation that opened the producer, or with the page's history entry. */
function readDraft(router: Router): ProduceDraft | null {
  const state = router.currentNavigation()?.extras.state ?? (typeof history === 'undefined' ? null : history.state);
  const draft = (state as { draft?: ProduceDraft } | null)?.draft;
  return draft && typeof draft === 'object' ? draft : null;
}
