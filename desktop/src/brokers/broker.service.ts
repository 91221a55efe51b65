import { HttpClient } from '@angular/common/http';
import { Injectable, inject } from '@angular/core';
import { Observable } from 'rxjs';
import { BackendService } from '../app/agent/backend.service';
import { apiUrl } from '../shared/api/api-url';
import { BrokerConfig, BrokerList, ClusterHealth, ElectResult, PartitionRef } from './broker.model';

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

  private url(clusterId: string, ...below: string[]): string {
    return apiUrl(this.backend.apiBase(), 'clusters', clusterId, ...below);
  }
}
