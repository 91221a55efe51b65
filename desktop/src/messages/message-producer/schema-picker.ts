import { DestroyRef, Signal, computed, inject, signal } from '@angular/core';
import { takeUntilDestroyed, toSignal } from '@angular/core/rxjs-interop';
import { FormControl } from '@angular/forms';
import { EMPTY, catchError, combineLatest, debounceTime, forkJoin, map, of, startWith, switchMap } from 'rxjs';
import { errorMessage } from '../../shared/api/error-body';
import { SchemaService } from '../../schemas/schema.service';
import { Encoding } from '../message.model';
import { SchemaChoice, SideFormat, defaultSubject, isSchemaFormat, protoMessages } from '../produce-request';

/** What the registry knows of the chosen subject. */
interface SubjectFacts {
  versions: number[];
  messages: string[];
  error: string | null;
}

const NOTHING: SubjectFacts = { versions: [], messages: [], error: null };

/**
 * One side's format choice and, with a schema format, its subject (the topic's default until changed), version
 * (latest unless chosen) and Protobuf message (offered when the schema has several). Create it in an injection
 * context; it asks the registry as the choices change.
 */
export class SchemaPicker {
  private readonly schemas = inject(SchemaService);

  readonly format: FormControl<SideFormat>;
  readonly subject = new FormControl('', { nonNullable: true });
  /** '' is the latest version. */
  readonly version = new FormControl('', { nonNullable: true });
  /** '' is the schema's first message. */
  readonly message = new FormControl('', { nonNullable: true });

  /** The format chosen, as a signal. */
  readonly current: Signal<SideFormat>;
  private readonly facts = signal<SubjectFacts>(NOTHING);

  readonly usesSchema = computed(() => isSchemaFormat(this.current()));
  readonly versions = computed(() => this.facts().versions);
  readonly messages = computed(() => this.facts().messages);
  readonly error = computed(() => this.facts().error);

  constructor(
    private readonly side: 'key' | 'value',
    clusterId: () => string,
    initial: SideFormat = 'STRING',
  ) {
    this.format = new FormControl<SideFormat>(initial, { nonNullable: true });
    this.current = toSignal(this.format.valueChanges, { initialValue: initial });
    combineLatest([
      this.format.valueChanges.pipe(startWith(initial)),
      this.subject.valueChanges.pipe(startWith(''), debounceTime(300)),
      this.version.valueChanges.pipe(startWith('')),
    ])
      .pipe(
        switchMap(([format, subject, version]) => {
          if (!isSchemaFormat(format) || subject.trim() === '') {
            return of(NOTHING);
          }
          const name = subject.trim();
          const schema = format === 'PROTOBUF' ? this.schemas.version(clusterId(), name, version === '' ? 'latest' : Number(version), true) : of(null);
          return forkJoin([this.schemas.versions(clusterId(), name, true), schema]).pipe(
            map(([versions, chosen]): SubjectFacts => ({ versions, messages: chosen ? protoMessages(chosen.schema) : [], error: null })),
            catchError((failure: unknown) => of({ ...NOTHING, error: errorMessage(failure, `The registry has no subject “${name}”.`) })),
          );
        }),
        catchError(() => EMPTY),
        takeUntilDestroyed(inject(DestroyRef)),
      )
      .subscribe((facts) => {
        this.facts.set(facts);
        if (!facts.messages.includes(this.message.value)) {
          this.message.setValue('');
        }
      });
  }

  /** Fills the subject with the topic's default for this side. */
  resetSubject(topicName: string): void {
    this.subject.setValue(defaultSubject(topicName, this.side));
  }

  /** The encoding the request's text is in: a schema side is typed as JSON text. */
  encoding(): Encoding {
    const format = this.format.value;
    return isSchemaFormat(format) ? 'STRING' : format;
  }

  /** The schema the side is written with, or null for text, base64 and null. */
  choice(): SchemaChoice | null {
    const format = this.format.value;
    if (!isSchemaFormat(format)) {
      return null;
    }
    return {
      format,
      subject: this.subject.value,
      version: this.version.value === '' ? null : Number(this.version.value),
      message: this.message.value === '' ? null : this.message.value,
    };
  }
}
