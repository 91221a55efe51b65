import { HttpClient } from '@angular/common/http';
import { Injectable, inject } from '@angular/core';
import { Observable } from 'rxjs';
import { BackendService } from '../shared/api/backend.service';
import { apiParams, apiUrl } from '../shared/api/api-url';
import { Page } from '../shared/api/page';
import {
  ConsumerGroupDetail,
  ConsumerGroupSummary,
  LagSamples,
  ResetOffsetsRequest,
  ResetOffsetsResult,
  TopicConsumerGroups,
} from './consumer-group.model';

/** The console's client of the agent's consumer-group endpoints. Stateless: one request per call. */
@Injectable({ providedIn: 'root' })
export class ConsumerGroupService {
  private readonly http = inject(HttpClient);
  private readonly backend = inject(BackendService);

  list(clusterId: string, search: string, page: number, size: number): Observable<Page<ConsumerGroupSummary>> {
    const url = apiUrl(this.backend.apiBase(), 'clusters', clusterId, 'consumer-groups');
    return this.http.get<Page<ConsumerGroupSummary>>(url, { params: apiParams({ page, size, search }) });
  }

  /** Fails with status 404 when the group does not exist. */
  get(clusterId: string, groupId: string): Observable<ConsumerGroupDetail> {
    return this.http.get<ConsumerGroupDetail>(this.groupUrl(clusterId, groupId));
  }

  /** The agent's lag samples of the group, taken at each read of its detail. */
  lagHistory(clusterId: string, groupId: string): Observable<LagSamples> {
    return this.http.get<LagSamples>(this.groupUrl(clusterId, groupId, 'lag-history'));
  }

  delete(clusterId: string, groupId: string): Observable<unknown> {
    return this.http.delete(this.groupUrl(clusterId, groupId));
  }

  /** With `dryRun` the agent only computes the changes. */
  resetOffsets(clusterId: string, groupId: string, request: ResetOffsetsRequest): Observable<ResetOffsetsResult> {
    return this.http.post<ResetOffsetsResult>(this.groupUrl(clusterId, groupId, 'offsets', 'reset'), request);
  }

  deleteOffsets(clusterId: string, groupId: string, topic: string): Observable<unknown> {
    return this.http.delete(this.groupUrl(clusterId, groupId, 'offsets'), { params: apiParams({ topic }) });
  }

  forTopic(clusterId: string, topicName: string): Observable<TopicConsumerGroups> {
    const url = apiUrl(this.backend.apiBase(), 'clusters', clusterId, 'topics', topicName, 'consumer-groups');
    return this.http.get<TopicConsumerGroups>(url);
  }

  private groupUrl(clusterId: string, groupId: string, ...below: string[]): string {
    return apiUrl(this.backend.apiBase(), 'clusters', clusterId, 'consumer-groups', groupId, ...below);
  }
}
