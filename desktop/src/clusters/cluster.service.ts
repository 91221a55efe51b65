import { HttpClient, HttpParams } from '@angular/common/http';
import { Injectable, inject } from '@angular/core';
import { Observable } from 'rxjs';
import { BackendService } from '../app/agent/backend.service';
import { Cluster, ClusterOverview, ClusterRequest, ConnectionTestResult, Page } from './cluster.model';
import { logged } from './request-log';

/** The console's client of the agent's cluster endpoints. Stateless: one request per call. */
@Injectable({ providedIn: 'root' })
export class ClusterService {
  private readonly http = inject(HttpClient);
  private readonly backend = inject(BackendService);

  list(search: string, page: number, size: number): Observable<Page<Cluster>> {
    let params = new HttpParams().set('page', page).set('size', size);
    if (search) {
      params = params.set('search', search);
    }
    return this.http.get<Page<Cluster>>(this.url(), { params });
  }

  get(id: string): Observable<Cluster> {
    return this.http.get<Cluster>(this.url(id));
  }

  overview(id: string): Observable<ClusterOverview> {
    return this.http.get<ClusterOverview>(`${this.url(id)}/overview`);
  }

  create(request: ClusterRequest): Observable<Cluster> {
    const label = `add cluster "${request.name}" (${request.bootstrapServers}, ${request.securityProtocol})`;
    return logged(label, this.http.post<Cluster>(this.url(), request));
  }

  update(id: string, request: ClusterRequest): Observable<Cluster> {
    return this.http.put<Cluster>(this.url(id), request);
  }

  delete(id: string): Observable<unknown> {
    return this.http.delete(this.url(id));
  }

  testExisting(id: string): Observable<ConnectionTestResult> {
    return logged(`test connection cluster=${id}`, this.http.post<ConnectionTestResult>(`${this.url(id)}/test-connection`, {}));
  }

  testTransient(request: ClusterRequest): Observable<ConnectionTestResult> {
    const label = `test connection (pre-save) ${request.bootstrapServers} (${request.securityProtocol})`;
    return logged(label, this.http.post<ConnectionTestResult>(`${this.url()}/test-connection`, request));
  }

  // The id goes in exactly as the agent issued it.
  private url(id?: string): string {
    const base = `${this.backend.apiBase()}/clusters`;
    return id === undefined ? base : `${base}/${id}`;
  }
}
