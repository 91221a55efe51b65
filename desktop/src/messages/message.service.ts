import { HttpClient, HttpEventType } from '@angular/common/http';
import { Injectable, inject } from '@angular/core';
import { Observable, catchError, filter, firstValueFrom, map, of, take } from 'rxjs';
import { errorMessage } from '../shared/api/error-body';
import { BackendService } from '../shared/api/backend.service';
import { apiUrl } from '../shared/api/api-url';
import { OPEN_XHR, Upload, uploadFile } from '../shared/api/upload';
import { browseParams } from './browse-query';
import { OPEN_EVENT_STREAM, followStream } from './live-tail';
import {
  BrowseQuery,
  BrowseResult,
  LiveTailHandle,
  MessageRecord,
  ImportOptions,
  ImportResult,
  ProduceRequest,
  ProduceResult,
  RecordJob,
  RedrivePlan,
  RepublishRequest,
  SearchListener,
  SearchQuery,
} from './message.model';
import { ExportFormat, exportParams, searchParams } from './search-query';
import { SEARCH_DISCONNECTED, SEARCH_REFUSED, followSearch } from './search-stream';

/** The console's client of the agent's message endpoints. Stateless: each call is one request or one stream. */
@Injectable({ providedIn: 'root' })
export class MessageService {
  private readonly http = inject(HttpClient);
  private readonly backend = inject(BackendService);
  private readonly openStream = inject(OPEN_EVENT_STREAM);
  private readonly openXhr = inject(OPEN_XHR);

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

  /**
   * Runs a search on the agent's event stream. Like the live tail it bypasses the HTTP client; when the agent
   * refuses the search (a filter that does not compile), one plain request for the same address reads the
   * refusal's sentence.
   */
  search(clusterId: string, topicName: string, query: SearchQuery, listener: SearchListener): LiveTailHandle {
    const url = `${this.messagesUrl(clusterId, topicName)}/search?${searchParams(query)}`;
    return followSearch(this.openStream(url), listener, async () => (await this.refusal(url)) ?? SEARCH_DISCONNECTED);
  }

  /** The address of an export of every match of the query, answered as a file to save. */
  exportUrl(clusterId: string, topicName: string, query: SearchQuery, format: ExportFormat): string {
    return `${this.messagesUrl(clusterId, topicName)}/export?${exportParams(query, format)}`;
  }

  /**
   * Why the agent refuses an export, or null when it accepts it. Asked before the file is saved: a refused
   * download would otherwise replace the console with the agent's answer.
   */
  exportRefusal(clusterId: string, topicName: string, query: SearchQuery, format: ExportFormat): Promise<string | null> {
    return this.refusal(this.exportUrl(clusterId, topicName, query, format));
  }

  /** Starts sending records again; answered with the running job. */
  republish(clusterId: string, topicName: string, request: RepublishRequest): Observable<RecordJob> {
    return this.http.post<RecordJob>(this.republishUrl(clusterId, topicName), request);
  }

  /** A redrive's dry run: where the records would go, sending none. */
  redrivePlan(clusterId: string, topicName: string, request: RepublishRequest): Observable<RedrivePlan> {
    return this.http.post<RedrivePlan>(this.republishUrl(clusterId, topicName), { ...request, dryRun: true });
  }

  recordJob(clusterId: string, jobId: string): Observable<RecordJob> {
    return this.http.get<RecordJob>(this.jobUrl(clusterId, jobId));
  }

  /** Asks the agent to stop the job; answers the job as it stands. */
  cancelRecordJob(clusterId: string, jobId: string): Observable<RecordJob> {
    return this.http.delete<RecordJob>(this.jobUrl(clusterId, jobId));
  }

  /**
   * Uploads a file of records to the topic, streamed from disk with its progress in bytes; answered once the
   * last record is acknowledged.
   */
  importFile(
    clusterId: string,
    topicName: string,
    file: Blob,
    options: ImportOptions,
    progress: (sent: number, total: number) => void,
  ): Upload<ImportResult> {
    return uploadFile<ImportResult>(this.openXhr, this.importUrl(clusterId, topicName, options), file, 'application/x-ndjson', progress);
  }

  /** Where a file of records is uploaded: the export's NDJSON, or with `values` one plain value a line. */
  importUrl(clusterId: string, topicName: string, options: ImportOptions): string {
    const params = new URLSearchParams();
    // Plain values name no partition.
    if (options.values) params.set('lines', 'values');
    else if (options.keepPartition) params.set('keepPartition', 'true');
    const query = params.size > 0 ? `?${params}` : '';
    return `${this.messagesUrl(clusterId, topicName)}/import${query}`;
  }

  /** One plain request for the address, dropped as soon as an answer that is no refusal begins. */
  private refusal(url: string): Promise<string | null> {
    const answer = this.http.get(url, { observe: 'events', reportProgress: true, responseType: 'text' }).pipe(
      filter((event) => (event.type === HttpEventType.ResponseHeader && event.ok) || event.type === HttpEventType.Response),
      take(1),
      map(() => null),
      catchError((failure: unknown) => of(errorMessage(failure, SEARCH_REFUSED))),
    );
    return firstValueFrom(answer, { defaultValue: null });
  }

  private republishUrl(clusterId: string, topicName: string): string {
    return `${this.messagesUrl(clusterId, topicName)}/republish`;
  }

  private jobUrl(clusterId: string, jobId: string): string {
    return apiUrl(this.backend.apiBase(), 'clusters', clusterId, 'record-jobs', jobId);
  }

  private messagesUrl(clusterId: string, topicName: string): string {
    return apiUrl(this.backend.apiBase(), 'clusters', clusterId, 'topics', topicName, 'messages');
  }
}
