import { inject } from '@angular/core';
import { patchState, signalStore, withMethods, withState } from '@ngrx/signals';
import { firstValueFrom } from 'rxjs';
import { Cluster, ClusterRequest, ConnectionTestResult, RegistryTestResult } from './cluster.model';
import { ClusterService } from './cluster.service';

export const CLUSTER_PAGE_SIZE = 100;

interface ClusterState {
  items: Cluster[];
  loading: boolean;
  loaded: boolean;
  search: string;
}

const byName = (a: Cluster, b: Cluster) => a.name.localeCompare(b.name);

/**
 * The clusters on the list; one instance for the run, so contents and search outlive the view. Views change
 * clusters only through it, so the list always shows what the agent last confirmed. Failures reach the
 * caller after the interceptors have told the user; the items stay as they were.
 */
export const ClusterStore = signalStore(
  { providedIn: 'root' },
  withState<ClusterState>({ items: [], loading: false, loaded: false, search: '' }),
  withMethods((store) => ({
    removeLocal(id: string): void {
      patchState(store, ({ items }) => ({ items: items.filter((c) => c.id !== id) }));
    },
    upsertLocal(cluster: Cluster): void {
      patchState(store, ({ items }) => {
        const known = items.some((c) => c.id === cluster.id);
        const next = known ? items.map((c) => (c.id === cluster.id ? cluster : c)) : [...items, cluster];
        return { items: next.sort(byName) };
      });
    },
  })),
  withMethods((store, clusters = inject(ClusterService)) => ({
    async load(): Promise<void> {
      patchState(store, { loading: true });
      try {
        const page = await firstValueFrom(clusters.list(store.search(), 0, CLUSTER_PAGE_SIZE));
        patchState(store, { items: page.content, loading: false, loaded: true });
      } catch {
        // The interceptors have told the user; the previous items stay.
        patchState(store, { loading: false });
      }
    },
    /** Adds a cluster, or updates the one with `id`; resolves to the record the agent saved. */
    async save(request: ClusterRequest, id?: string): Promise<Cluster> {
      const saved = await firstValueFrom(id === undefined ? clusters.create(request) : clusters.update(id, request));
      store.upsertLocal(saved);
      return saved;
    },
    /** Resolves to true once the agent has deleted the cluster and it has left the list. */
    async remove(id: string): Promise<boolean> {
      try {
        await firstValueFrom(clusters.delete(id));
      } catch {
        return false;
      }
      store.removeLocal(id);
      return true;
    },
    testSaved(id: string): Promise<ConnectionTestResult> {
      return firstValueFrom(clusters.testExisting(id));
    },
    /** Tests settings that are not saved yet; stored secrets are used only when typed again. */
    testUnsaved(request: ClusterRequest): Promise<ConnectionTestResult> {
      return firstValueFrom(clusters.testTransient(request));
    },
    /** The saved registry settings when `id` is given, else the ones in `request`. */
    testRegistry(request: ClusterRequest, id?: string): Promise<RegistryTestResult> {
      return firstValueFrom(id ? clusters.testRegistryExisting(id) : clusters.testRegistryTransient(request));
    },
  })),
  withMethods((store) => ({
    setSearch(search: string): Promise<void> {
      patchState(store, { search });
      return store.load();
    },
  })),
);
