import { inject } from '@angular/core';
import { getState, patchState, signalStore, withMethods, withState } from '@ngrx/signals';
import { catchError, firstValueFrom, forkJoin, map, of } from 'rxjs';
import { latestOnly } from '../../shared/state/latest';
import { RegisterSchema, Registered, SchemaVersion } from '../schema.model';
import { SchemaService } from '../schema.service';

interface SubjectDetailState {
  clusterId: string | null;
  subject: string | null;
  /** Oldest first. */
  versions: number[];
  /** The version shown; the newest after a load. */
  shown: SchemaVersion | null;
  /** The older side of the diff; null when no diff is shown. */
  compared: SchemaVersion | null;
  compatibility: string | null;
  /** False when the level shown is the registry's global one. */
  ownCompatibility: boolean;
  loading: boolean;
}

const initialState: SubjectDetailState = {
  clusterId: null,
  subject: null,
  versions: [],
  shown: null,
  compared: null,
  compatibility: null,
  ownCompatibility: false,
  loading: false,
};

/**
 * One subject of a cluster's registry: its versions, the one shown, the one it is compared with, and its
 * compatibility level. Writes reach the caller as promises that reject with the agent's refusal, which the
 * interceptors have already shown. Provided by the view, so it ends with it.
 */
export const SubjectDetailStore = signalStore(
  withState(initialState),
  withMethods((store, schemas = inject(SchemaService)) => {
    const loads = latestOnly();
    const shows = latestOnly();
    const compares = latestOnly();
    const where = () => {
      const { clusterId, subject } = getState(store);
      if (clusterId === null || subject === null) {
        throw new Error('No subject is open.');
      }
      return { clusterId, subject };
    };

    // The subject's own level; a subject without one (the registry answers 404) follows the global level.
    const compatibilityOf = (clusterId: string, subject: string) =>
      schemas.compatibility(clusterId, subject, true).pipe(
        map((answer) => ({ compatibility: answer.compatibility, ownCompatibility: true })),
        catchError(() =>
          schemas.compatibility(clusterId, undefined, true).pipe(
            map((answer) => ({ compatibility: answer.compatibility, ownCompatibility: false })),
            catchError(() => of({ compatibility: null, ownCompatibility: false })),
          ),
        ),
      );

    function reload(): Promise<void> {
      const { clusterId, subject } = where();
      patchState(store, { loading: true });
      const request = forkJoin([schemas.versions(clusterId, subject), schemas.version(clusterId, subject, 'latest'), compatibilityOf(clusterId, subject)]);
      return loads.run(request, {
        next: ([versions, latest, level]) =>
          patchState(store, { versions: [...versions].sort((a, b) => a - b), shown: latest, compared: null, loading: false, ...level }),
        error: () => patchState(store, { loading: false }),
      });
    }

    return {
      reload,
      open(clusterId: string, subject: string): Promise<void> {
        const state = getState(store);
        if (state.clusterId !== clusterId || state.subject !== subject) {
          loads.cancel();
          shows.cancel();
          compares.cancel();
          patchState(store, { ...initialState, clusterId, subject });
        }
        return reload();
      },
      show(version: number): Promise<void> {
        const { clusterId, subject } = where();
        return shows.run(schemas.version(clusterId, subject, version), { next: (shown) => patchState(store, { shown, compared: null }) });
      },
      /** Shows the diff of `version` against the version shown; null hides it. */
      compare(version: number | null): Promise<void> {
        if (version === null) {
          compares.cancel();
          patchState(store, { compared: null });
          return Promise.resolve();
        }
        const { clusterId, subject } = where();
        return compares.run(schemas.version(clusterId, subject, version), { next: (compared) => patchState(store, { compared }) });
      },
      /** Registers a new version and shows it. */
      async register(schema: RegisterSchema): Promise<Registered> {
        const { clusterId, subject } = where();
        const registered = await firstValueFrom(schemas.register(clusterId, subject, schema));
        await reload();
        return registered;
      },
      async setCompatibility(level: string): Promise<void> {
        const { clusterId, subject } = where();
        const answer = await firstValueFrom(schemas.setCompatibility(clusterId, subject, level));
        patchState(store, { compatibility: answer.compatibility ?? level, ownCompatibility: true });
      },
      /** Deletes one version; resolves to false when it was the last, so the subject is gone. */
      async deleteVersion(version: number): Promise<boolean> {
        const { clusterId, subject } = where();
        await firstValueFrom(schemas.deleteVersion(clusterId, subject, version));
        const left = getState(store).versions.filter((v) => v !== version);
        if (left.length === 0) {
          patchState(store, { versions: [], shown: null, compared: null });
          return false;
        }
        await reload();
        return true;
      },
      async deleteSubject(): Promise<void> {
        const { clusterId, subject } = where();
        await firstValueFrom(schemas.deleteSubject(clusterId, subject));
      },
    };
  }),
);
