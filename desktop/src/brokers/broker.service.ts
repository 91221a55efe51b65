import { HttpClient } from '@angular/common/http';
import { Injectable, inject } from '@angular/core';
import { Observable } from 'rxjs';
import { BackendService } from '../shared/api/backend.service';
import { apiUrl } from '../shared/api/api-url';
import {
  BrokerConfig,
  BrokerList,
  CancelResult,
  ClusterHealth,
  ElectResult,
  MoveTarget,
  PartitionRef,
  ReassignmentInProgress,
} from './broker.model';

/** The console's client of the agent's broker, health and election endpoints. Stateless: one request per call. */
@Injectable({ providedIn: 'root' })
export class BrokerService {
  private readonly http = inject(HttpClient);
  private readonly backend = inject(BackendService);

  list(clusterId: string): Observable<BrokerList> {
    return this.http.get<BrokerList>(this.url(clusterId, 'brokers'));
  }

  /** `brokerId` is a broker's id, or "default" for the cluster-wide default. */
  config(clusterId: string, brokerId: string): Observable<BrokerConfig> {
    return this.http.get<BrokerConfig>(this.url(clusterId, 'brokers', brokerId, 'config'));
  }

  updateConfig(clusterId: string, brokerId: string, request: { set: Record<string, string>; reset: string[] }): Observable<unknown> {
    return this.http.put<unknown>(this.url(clusterId, 'brokers', brokerId, 'config'), request);
  }

  health(clusterId: string): Observable<ClusterHealth> {
    return this.http.get<ClusterHealth>(this.url(clusterId, 'health'));
  }

  electPreferred(clusterId: string, partitions: PartitionRef[]): Observable<{ results: ElectResult[] }> {
    return this.http.post<{ results: ElectResult[] }>(this.url(clusterId, 'elect-leaders'), { type: 'PREFERRED', partitions });
  }

  reassignments(clusterId: string): Observable<{ reassignments: ReassignmentInProgress[] }> {
    return this.http.get<{ reassignments: ReassignmentInProgress[] }>(this.url(clusterId, 'reassignments'));
  }

  /** The moves that would empty the broker, balanced over the others; nothing is started. */
  planMoveOff(clusterId: string, brokerId: number): Observable<{ partitions: MoveTarget[] }> {
    return this.http.post<{ partitions: MoveTarget[] }>(this.url(clusterId, 'reassignments', 'plan'), { moveOffBroker: brokerId });
  }

  /** `throttle` in bytes per second, or null for none. */
  startMoves(clusterId: string, partitions: MoveTarget[], throttle: number | null): Observable<{ reassignments: ReassignmentInProgress[] }> {
    return this.http.post<{ reassignments: ReassignmentInProgress[] }>(this.url(clusterId, 'reassignments'), { partitions, throttle });
  }

  cancelMoves(clusterId: string, partitions: PartitionRef[]): Observable<{ results: CancelResult[] }> {
    return this.http.delete<{ results: CancelResult[] }>(this.url(clusterId, 'reassignments'), { body: { partitions } });
  }

  private url(clusterId: string, ...below: string[]): string {
    return apiUrl(this.backend.apiBase(), 'clusters', clusterId, ...below);
  }
}
