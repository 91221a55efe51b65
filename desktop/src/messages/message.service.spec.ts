import { HttpTestingController } from '@angular/common/http/testing';
import { TestBed } from '@angular/core/testing';
import { BrowseForm, browseQuery } from './browse-query';
import { LIVE_TAIL_DISCONNECTED } from './live-tail';
import { BrowseQuery, MessageRecord, ProduceRequest } from './message.model';
import { MessageService } from './message.service';
import { FakeEventStream, record } from './testing/fake-event-stream';
import { setUpMessageTests } from './testing/message-testing';

const API = 'http://127.0.0.1:8090/api/v1';
const CLUSTER = '0b6f6c1e-3d1c-4b8e-9f7a-2c5d4e3f2a1b';

describe('MessageService', () => {
  let service: MessageService;
  let http: HttpTestingController;
  let streams: FakeEventStream[];

  beforeEach(() => {
    ({ http, streams } = setUpMessageTests());
    service = TestBed.inject(MessageService);
  });

  afterEach(() => http.verify());

  const form = (over: Partial<BrowseForm>): BrowseForm => ({
    position: 'LATEST',
    partition: null,
    offset: null,
    timestamp: '',
    limit: 100,
    ...over,
  });

  it.each([
    ['the opening read', form({}), 'position=LATEST&limit=100'],
    ['OFFSET with an empty offset field', form({ position: 'OFFSET' }), 'position=OFFSET&limit=100'],
    ['OFFSET on one partition', form({ position: 'OFFSET', partition: 2, offset: 42 }), 'position=OFFSET&limit=100&partition=2&offset=42'],
    ['partition 0', form({ partition: 0, limit: 500 }), 'position=LATEST&limit=500&partition=0'],
    ['EARLIEST with leftover offset and time', form({ position: 'EARLIEST', offset: 5, timestamp: '2026-12-16 15:40' }), 'position=EARLIEST&limit=100'],
    ['LATEST with a leftover offset', form({ offset: 5 }), 'position=LATEST&limit=100'],
    ['OFFSET with a leftover time', form({ position: 'OFFSET', offset: 0, timestamp: '2026-12-16 15:40' }), 'position=OFFSET&limit=100&offset=0'],
    ['TIMESTAMP with an empty time field', form({ position: 'TIMESTAMP', offset: 5 }), 'position=TIMESTAMP&limit=100'],
    ['an emptied limit field', form({ limit: null }), 'position=LATEST&limit=null'],
    ['numbers outside the field bounds, as typed', form({ position: 'OFFSET', partition: -1, offset: -3, limit: 9000 }), 'position=OFFSET&limit=9000&partition=-1&offset=-3'],
  ])('browse sends %s as ?%s', (_case, value, query) => {
    service.browse(CLUSTER, 'orders', browseQuery(value)).subscribe();
    const req = http.expectOne(() => true);
    expect(req.request.method).toBe('GET');
    expect(req.request.urlWithParams).toBe(`${API}/clusters/${CLUSTER}/topics/orders/messages?${query}`);
    req.flush({ records: [], truncated: false });
  });

  it('sends TIMESTAMP as the epoch milliseconds of the local date and time entered', () => {
    const query = browseQuery(form({ position: 'TIMESTAMP', timestamp: '2026-12-16 15:40' }));
    const local = new Date(2026, 11, 16, 15, 40).getTime();
    expect(query.timestamp).toBe(local);
    service.browse(CLUSTER, 'orders', query).subscribe();
    const req = http.expectOne(() => true);
    expect(req.request.params.keys()).toEqual(['position', 'limit', 'timestamp']);
    expect(req.request.params.get('timestamp')).toBe(String(local));
    req.flush({ records: [], truncated: false });
  });

  it('answers the agent’s records and flag', () => {
    const answer = { records: [record({ offset: 3 })], truncated: true };
    let received: unknown;
    const query: BrowseQuery = { position: 'EARLIEST', partition: null, offset: null, timestamp: null, limit: 1 };
    service.browse(CLUSTER, 'orders', query).subscribe((result) => (received = result));
    http.expectOne(() => true).flush(answer);
    expect(received).toEqual(answer);
  });

  it('encodes the topic name as one segment in every path, the stream included', () => {
    const query: BrowseQuery = { position: 'LATEST', partition: null, offset: null, timestamp: null, limit: 100 };
    service.browse(CLUSTER, 'orders/eu', query).subscribe();
    expect(http.expectOne(() => true).request.url).toBe(`${API}/clusters/${CLUSTER}/topics/orders%2Feu/messages`);
    service.produce(CLUSTER, 'orders/eu', request).subscribe();
    expect(http.expectOne(() => true).request.url).toBe(`${API}/clusters/${CLUSTER}/topics/orders%2Feu/messages`);
    service.liveTail(CLUSTER, 'orders/eu', null, () => undefined, () => undefined).stop();
    expect(streams[0].url).toBe(`${API}/clusters/${CLUSTER}/topics/orders%2Feu/messages/stream`);
  });

  const request: ProduceRequest = {
    key: 'k',
    keyEncoding: 'STRING',
    value: null,
    valueEncoding: 'NULL',
    partition: 1,
    headers: [{ key: 'h', value: 'v', encoding: 'STRING' }],
  };

  it('produces by POSTing the request and answers where the record landed', () => {
    let landed: unknown;
    service.produce(CLUSTER, 'orders', request).subscribe((result) => (landed = result));
    const req = http.expectOne(`${API}/clusters/${CLUSTER}/topics/orders/messages`);
    expect(req.request.method).toBe('POST');
    expect(req.request.body).toEqual(request);
    req.flush({ partition: 1, offset: 41 });
    expect(landed).toEqual({ partition: 1, offset: 41 });
  });

  it.each([
    [null, `${API}/clusters/${CLUSTER}/topics/orders/messages/stream`],
    [0, `${API}/clusters/${CLUSTER}/topics/orders/messages/stream?partition=0`],
    [5, `${API}/clusters/${CLUSTER}/topics/orders/messages/stream?partition=5`],
  ])('opens the live tail for partition %s on %s', (partition, url) => {
    const received: MessageRecord[] = [];
    service.liveTail(CLUSTER, 'orders', partition, (r) => received.push(r), () => undefined);
    expect(streams.map((s) => s.url)).toEqual([url]);
    streams[0].open();
    streams[0].emitRecord(record({ offset: 8 }));
    expect(received.map((r) => r.offset)).toEqual([8]);
  });

  it('ends a live tail the agent refuses with "Live tail disconnected."', () => {
    const errors: string[] = [];
    service.liveTail(CLUSTER, 'missing', null, () => undefined, (e) => errors.push(e));
    streams[0].fail();
    expect(errors).toEqual([LIVE_TAIL_DISCONNECTED]);
    expect(streams[0].closed).toBe(true);
  });
});
