import { HttpClient } from '@angular/common/http';
import { Injectable, inject } from '@angular/core';
import { Observable } from 'rxjs';
import { BackendService } from '../shared/api/backend.service';
import { apiUrl } from '../shared/api/api-url';
import { browseParams } from './browse-query';
import { OPEN_EVENT_STREAM, followStream } from './live-tail';
import { BrowseQuery, BrowseResult, LiveTailHandle, MessageRecord, ProduceRequest, ProduceResult } from './message.model';

/** The console's client of the agent's message endpoints. Stateless: each call is one request or one stream. */
@Injectable({ providedIn: 'root' })
export class MessageService {
  private readonly http = inject(HttpClient);
  private readonly backend = inject(BackendService);
  private readonly openStream = inject(OPEN_EVENT_STREAM);

  browse(clusterId: string, topicName: string, query: BrowseQuery): Observable<BrowseResult> {
    return this.http.get<BrowseResult>(this.messagesUrl(clusterId, topicName), { params: browseParams(query) });
  }

  produce(clusterId: string, topicName: string, request: ProduceRequest): Observable<ProduceResult> {
    return this.http.post<ProduceResult>(this.messagesUrl(clusterId, topicName), request);
  }

  /**
   * Follows the topic (or one partition) live. The stream bypasses the HTTP client, so no interceptor sees
   * it: its only failure report is `onError` with "Live tail disconnected.".
   */
  liveTail(
    clusterId: string,
    topicName: string,
    partition: number | null,
    onRecord: (record: MessageRecord) => void,
    onError: (message: string) => void,
  ): LiveTailHandle {
    const query = partition === null ? '' : `?partition=${partition}`;
    const url = `${this.messagesUrl(clusterId, topicName)}/stream${query}`;
    return followStream(this.openStream(url), onRecord, onError);
  }

  private messagesUrl(clusterId: string, topicName: string): string {
    return apiUrl(this.backend.apiBase(), 'clusters', clusterId, 'topics', topicName, 'messages');
  }
}
