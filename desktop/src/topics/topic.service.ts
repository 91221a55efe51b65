import { HttpClient } from '@angular/common/http';
import { Injectable, inject } from '@angular/core';
import { Observable } from 'rxjs';
import { BackendService } from '../shared/api/backend.service';
import { apiParams, apiUrl } from '../shared/api/api-url';
import { Page } from '../shared/api/page';
import { ConfigUpdateRequest, CreateTopicRequest, TopicCopy, TopicDetail, TopicSummary } from './topic.model';

/** The console's client of the agent's topic and topic-copy endpoints. Stateless: one request per call. */
@Injectable({ providedIn: 'root' })
export class TopicService {
  private readonly http = inject(HttpClient);
  private readonly backend = inject(BackendService);

  list(clusterId: string, search: string, includeInternal: boolean, page: number, size: number): Observable<Page<TopicSummary>> {
    const params = apiParams({ page, size, includeInternal, search });
    return this.http.get<Page<TopicSummary>>(apiUrl(this.backend.apiBase(), 'clusters', clusterId, 'topics'), { params });
  }

  get(clusterId: string, topicName: string): Observable<TopicDetail> {
    return this.http.get<TopicDetail>(this.topicUrl(clusterId, topicName));
  }

  create(clusterId: string, request: CreateTopicRequest): Observable<TopicSummary> {
    return this.http.post<TopicSummary>(apiUrl(this.backend.apiBase(), 'clusters', clusterId, 'topics'), request);
  }

  delete(clusterId: string, topicName: string): Observable<unknown> {
    return this.http.delete(this.topicUrl(clusterId, topicName));
  }

  updateConfig(clusterId: string, topicName: string, request: ConfigUpdateRequest): Observable<unknown> {
    return this.http.put<unknown>(this.topicUrl(clusterId, topicName, 'config'), request);
  }

  addPartitions(clusterId: string, topicName: string, totalCount: number): Observable<unknown> {
    return this.http.post(this.topicUrl(clusterId, topicName, 'partitions'), { totalCount });
  }

  clone(clusterId: string, topicName: string, newName: string): Observable<TopicSummary> {
    return this.http.post<TopicSummary>(this.topicUrl(clusterId, topicName, 'clone'), { newName });
  }

  rename(clusterId: string, topicName: string, newName: string): Observable<TopicSummary> {
    return this.http.post<TopicSummary>(this.topicUrl(clusterId, topicName, 'rename'), { newName });
  }

  /** Deletes each partition's records before the offset given; answers each partition's new first offset. */
  deleteRecords(clusterId: string, topicName: string, before: Record<number, number>): Observable<Record<string, number>> {
    return this.http.post<Record<string, number>>(this.topicUrl(clusterId, topicName, 'delete-records'), before);
  }

  startCopy(clusterId: string, source: string, target: string): Observable<unknown> {
    return this.http.post(this.copiesUrl(clusterId), { source, target });
  }

  getCopy(clusterId: string, id: string): Observable<TopicCopy> {
    return this.http.get<TopicCopy>(this.copiesUrl(clusterId, id));
  }

  /** Copies into the topic, the most recently started first. */
  copiesInto(clusterId: string, target: string): Observable<TopicCopy[]> {
    return this.http.get<TopicCopy[]>(this.copiesUrl(clusterId), { params: apiParams({ target }) });
  }

  cancelCopy(clusterId: string, id: string): Observable<TopicCopy> {
    return this.http.delete<TopicCopy>(this.copiesUrl(clusterId, id));
  }

  resumeCopy(clusterId: string, id: string): Observable<TopicCopy> {
    return this.http.post<TopicCopy>(this.copiesUrl(clusterId, id, 'resume'), {});
  }

  private topicUrl(clusterId: string, topicName: string, ...below: string[]): string {
    return apiUrl(this.backend.apiBase(), 'clusters', clusterId, 'topics', topicName, ...below);
  }

  // Copy ids are issued by the agent from URL-safe characters, so encoding leaves them as they are.
  private copiesUrl(clusterId: string, ...id: string[]): string {
    return apiUrl(this.backend.apiBase(), 'clusters', clusterId, 'topic-copies', ...id);
  }
}
