import { HttpClient } from '@angular/common/http';
import { Injectable, inject } from '@angular/core';
import { Observable } from 'rxjs';
import { BackendService } from '../shared/api/backend.service';
import { apiParams, apiUrl } from '../shared/api/api-url';
import { Page } from '../shared/api/page';
import { quiet } from '../shared/api/quiet';
import { Compatibility, RegisterSchema, Registered, SchemaVersion, SubjectSummary } from './schema.model';

/** The console's client of a cluster's schema registry, passed through by the agent. Stateless. */
@Injectable({ providedIn: 'root' })
export class SchemaService {
  private readonly http = inject(HttpClient);
  private readonly backend = inject(BackendService);

  subjects(clusterId: string, search: string, page: number, size: number): Observable<Page<SubjectSummary>> {
    return this.http.get<Page<SubjectSummary>>(this.url(clusterId, 'subjects'), { params: apiParams({ page, size, search }) });
  }

  /** `silent`: a failure raises no toast, for a caller that shows it beside its own field. */
  versions(clusterId: string, subject: string, silent = false): Observable<number[]> {
    return this.http.get<number[]>(this.url(clusterId, 'subjects', subject, 'versions'), { context: silent ? quiet() : undefined });
  }

  /** One version, or the newest with "latest". */
  version(clusterId: string, subject: string, version: number | 'latest', silent = false): Observable<SchemaVersion> {
    return this.http.get<SchemaVersion>(this.url(clusterId, 'subjects', subject, 'versions', version), {
      context: silent ? quiet() : undefined,
    });
  }

  register(clusterId: string, subject: string, schema: RegisterSchema): Observable<Registered> {
    return this.http.post<Registered>(this.url(clusterId, 'subjects', subject, 'versions'), schema);
  }

  deleteSubject(clusterId: string, subject: string): Observable<unknown> {
    return this.http.delete(this.url(clusterId, 'subjects', subject));
  }

  deleteVersion(clusterId: string, subject: string, version: number): Observable<unknown> {
    return this.http.delete(this.url(clusterId, 'subjects', subject, 'versions', version));
  }

  /** The subject's own level, or the global one without a subject. */
  compatibility(clusterId: string, subject?: string, silent = false): Observable<Compatibility> {
    const url = subject === undefined ? this.url(clusterId, 'config') : this.url(clusterId, 'config', subject);
    return this.http.get<Compatibility>(url, { context: silent ? quiet() : undefined });
  }

  setCompatibility(clusterId: string, subject: string, compatibility: string): Observable<Compatibility> {
    return this.http.put<Compatibility>(this.url(clusterId, 'config', subject), { compatibility });
  }

  private url(clusterId: string, ...segments: (string | number)[]): string {
    return apiUrl(this.backend.apiBase(), 'clusters', clusterId, 'schema-registry', ...segments);
  }
}
