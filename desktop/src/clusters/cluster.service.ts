import { HttpClient } from '@angular/common/http';
import { Injectable, inject } from '@angular/core';
import { Observable } from 'rxjs';
import { BackendService } from '../shared/api/backend.service';
import { apiParams, apiUrl } from '../shared/api/api-url';
import { Page } from '../shared/api/page';
import { logged } from '../shared/api/request-log';
import { Cluster, ClusterOverview, ClusterRequest, ConnectionTestResult, RegistryTestResult } from './cluster.model';

const TAG = 'cluster';

/** The console's client of the agent's cluster endpoints. Stateless: one request per call. */
@Injectable({ providedIn: 'root' })
export class ClusterService {
  private readonly http = inject(HttpClient);
  private readonly backend = inject(BackendService);

  list(search: string, page: number, size: number): Observable<Page<Cluster>> {
    return this.http.get<Page<Cluster>>(this.url(), { params: apiParams({ page, size, search }) });
  }

  get(id: string): Observable<Cluster> {
    return this.http.get<Cluster>(this.url(id));
  }

  overview(id: string): Observable<ClusterOverview> {
    return this.http.get<ClusterOverview>(this.url(id, 'overview'));
  }

  create(request: ClusterRequest): Observable<Cluster> {
    const label = `add cluster "${request.name}" (${request.bootstrapServers}, ${request.securityProtocol})`;
    return logged(TAG, label, this.http.post<Cluster>(this.url(), request));
  }

  update(id: string, request: ClusterRequest): Observable<Cluster> {
    return this.http.put<Cluster>(this.url(id), request);
  }

  delete(id: string): Observable<unknown> {
    return this.http.delete(this.url(id));
  }

  testExisting(id: string): Observable<ConnectionTestResult> {
    return logged(TAG, `test connection cluster=${id}`, this.http.post<ConnectionTestResult>(this.url(id, 'test-connection'), {}));
  }

  testTransient(request: ClusterRequest): Observable<ConnectionTestResult> {
    const label = `test connection (pre-save) ${request.bootstrapServers} (${request.securityProtocol})`;
    return logged(TAG, label, this.http.post<ConnectionTestResult>(this.url('test-connection'), request));
  }

  /** Tests the saved connection's registry with its stored secrets. */
  testRegistryExisting(id: string): Observable<RegistryTestResult> {
    return logged(TAG, `test schema registry cluster=${id}`, this.http.post<RegistryTestResult>(this.url(id, 'schema-registry', 'test'), {}));
  }

  testRegistryTransient(request: ClusterRequest): Observable<RegistryTestResult> {
    const label = `test schema registry (pre-save) ${request.schemaRegistryUrl}`;
    return logged(TAG, label, this.http.post<RegistryTestResult>(this.url('schema-registry', 'test'), request));
  }

  private url(...segments: string[]): string {
    return apiUrl(this.backend.apiBase(), 'clusters', ...segments);
  }
}
