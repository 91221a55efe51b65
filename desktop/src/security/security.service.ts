import { HttpClient, HttpContext } from '@angular/common/http';
import { Injectable, inject } from '@angular/core';
import { Observable } from 'rxjs';
import { BackendService } from '../shared/api/backend.service';
import { VIEW_HANDLES_ERRORS } from '../shared/api/quiet';
import { apiParams, apiUrl } from '../shared/api/api-url';
import { Page } from '../shared/api/page';
import {
  AccessCheck,
  AccessCheckRequest,
  AclBinding,
  AclFilter,
  NO_AUTHORIZER,
  Quota,
  QuotaEntity,
  ResourceAccess,
  ScramMechanism,
  ScramUser,
} from './security.model';

/** A cluster without an authorizer is the ACL views' empty state, not a toast. */
const QUIET_NO_AUTHORIZER = { context: new HttpContext().set(VIEW_HANDLES_ERRORS, [NO_AUTHORIZER]) };

/** The console's client of the agent's ACL, quota and SCRAM-user endpoints. Stateless: one request per call. */
@Injectable({ providedIn: 'root' })
export class SecurityService {
  private readonly http = inject(HttpClient);
  private readonly backend = inject(BackendService);

  listAcls(clusterId: string, filter: AclFilter, page: number, size: number, search = ''): Observable<Page<AclBinding>> {
    return this.http.get<Page<AclBinding>>(this.url(clusterId, 'acls'), {
      ...QUIET_NO_AUTHORIZER,
      params: apiParams({ ...filter, page, size, search }),
    });
  }

  createAcls(clusterId: string, bindings: AclBinding[]): Observable<AclBinding[]> {
    return this.http.post<AclBinding[]>(this.url(clusterId, 'acls'), { bindings });
  }

  /** Deletes exactly these bindings (each one is its own filter); with `dryRun` the agent only says what would go. */
  deleteAcls(clusterId: string, filters: Partial<AclBinding>[], dryRun: boolean): Observable<{ deleted: AclBinding[] }> {
    return this.http.post<{ deleted: AclBinding[] }>(this.url(clusterId, 'acls', 'delete'), { filters, dryRun });
  }

  checkAccess(clusterId: string, request: AccessCheckRequest): Observable<AccessCheck> {
    return this.http.get<AccessCheck>(this.url(clusterId, 'acls', 'check'), {
      ...QUIET_NO_AUTHORIZER,
      params: apiParams({ ...request }),
    });
  }

  /** The "Access" of a topic or a group: every binding that applies to it, by name, prefix or wildcard. */
  resourceAccess(clusterId: string, kind: 'topics' | 'consumer-groups', name: string): Observable<ResourceAccess> {
    return this.http.get<ResourceAccess>(this.url(clusterId, kind, name, 'acls'), QUIET_NO_AUTHORIZER);
  }

  quotas(clusterId: string): Observable<Quota[]> {
    return this.http.get<Quota[]>(this.url(clusterId, 'quotas'));
  }

  alterQuota(clusterId: string, entity: QuotaEntity, set: Record<string, number>, remove: string[]): Observable<Quota> {
    return this.http.put<Quota>(this.url(clusterId, 'quotas'), { entity, set, remove });
  }

  scramUsers(clusterId: string): Observable<ScramUser[]> {
    return this.http.get<ScramUser[]>(this.url(clusterId, 'scram-users'));
  }

  /** The password goes to the agent in this request's body only, and from there to Kafka. */
  upsertScramUser(
    clusterId: string,
    user: string,
    mechanism: ScramMechanism,
    iterations: number,
    password: string,
  ): Observable<ScramUser> {
    return this.http.put<ScramUser>(this.url(clusterId, 'scram-users', user), { mechanism, iterations, password });
  }

  deleteScramUser(clusterId: string, user: string, mechanism?: ScramMechanism): Observable<unknown> {
    return this.http.delete(this.url(clusterId, 'scram-users', user), { params: apiParams({ mechanism }) });
  }

  private url(clusterId: string, ...below: string[]): string {
    return apiUrl(this.backend.apiBase(), 'clusters', clusterId, ...below);
  }
}
