import { HttpTestingController, TestRequest } from '@angular/common/http/testing';
import { ComponentFixture } from '@angular/core/testing';
import { MessageHeader } from '../message.model';
import { FakeEventStream, record } from '../testing/fake-event-stream';
import { openMessageBrowser } from '../testing/message-browser-testing';
import { MessageBrowserComponent } from './message-browser.component';

const API = 'http://127.0.0.1:8090/api/v1/clusters/c1/topics';

describe('MessageBrowserComponent', () => {
  let fixture: ComponentFixture<MessageBrowserComponent>;
  let http: HttpTestingController;
  let streams: FakeEventStream[];
  let host: HTMLElement;

  beforeEach(async () => {
    ({ fixture, http, streams, host } = await openMessageBrowser());
  });

  afterEach(() => http.verify());

  const browse = (topic = 'orders') => http.expectOne((r) => r.url === `${API}/${topic}/messages`);
  const query = (req: TestRequest) => req.request.urlWithParams.split('?')[1];
  const rows = () => [...host.querySelectorAll('.row-position')].map((e) => e.textContent?.trim());
  const button = (text: string) => [...host.querySelectorAll('button')].find((b) => b.textContent?.trim() === text) as HTMLButtonElement;
  const control = (id: string) => host.querySelector(`#browse-${id}`) as HTMLInputElement | HTMLSelectElement | null;

  async function answer(req: TestRequest, offsets: number[], truncated = false) {
    req.flush({ records: offsets.map((offset) => record({ offset })), truncated });
    await new Promise((resolve) => setTimeout(resolve));
    await fixture.whenStable();
  }

  async function set(id: string, value: string) {
    const element = control(id)!;
    element.value = value;
    element.dispatchEvent(new Event(element instanceof HTMLSelectElement ? 'change' : 'input'));
    await fixture.whenStable();
  }

  it('opens with the newest 100 of all partitions, newest first, the top one selected', async () => {
    const req = browse();
    expect(query(req)).toBe('position=LATEST&limit=100');
    expect(host.textContent).toContain('Reading messages…');
    await answer(req, [1, 2, 3], true);
    expect(rows()).toEqual(['0:3', '0:2', '0:1']);
    expect(host.querySelector('.row-selected .row-position')?.textContent?.trim()).toBe('0:3');
    expect(host.querySelector('.record-count')?.textContent).toBe('3 records');
    expect(host.querySelector('.list-pane .badge')?.textContent?.trim()).toBe('limit reached');
  });

  it('names a header encoding only when the value is not UTF-8 text', async () => {
    const headers: MessageHeader[] = [
      { key: 'trace', value: 'abc', encoding: 'STRING' },
      { key: 'blob', value: 'AAEC', encoding: 'BASE64' },
      { key: 'empty', value: '', encoding: 'NULL' },
    ];
    browse().flush({ records: [record({ offset: 1, headers })], truncated: false });
    await new Promise((resolve) => setTimeout(resolve));
    await fixture.whenStable();
    const lines = [...host.querySelectorAll('.header-line')].map((line) => [...line.children].map((part) => part.textContent?.trim()));
    expect(lines).toEqual([['trace', 'abc'], ['blob', 'AAEC', 'BASE64'], ['empty', '', 'NULL']]);
  });

  it('shows the offset or timestamp field only for the position that uses it', async () => {
    await answer(browse(), []);
    expect(host.textContent).toContain('No messages');
    expect([control('offset'), control('timestamp')]).toEqual([null, null]);
    await set('from', 'OFFSET');
    expect([control('offset') !== null, control('timestamp')]).toEqual([true, null]);
    await set('from', 'TIMESTAMP');
    expect([control('offset'), control('timestamp') !== null]).toEqual([null, true]);
  });

  it('stops the live tail on Stop and reads again at once with the form as it stands', async () => {
    await answer(browse(), [1]);
    await set('partition', '2');
    button('Live tail').click();
    await fixture.whenStable();
    expect(streams[0].url).toBe(`${API}/orders/messages/stream?partition=2`);
    expect(button('Load').disabled).toBe(true);
    expect(host.querySelector('.badge-live')?.textContent?.trim()).toBe('LIVE');
    streams[0].emitRecord(record({ partition: 2, offset: 7 }));
    await fixture.whenStable();
    expect(rows()).toEqual(['2:7']);

    button('Stop').click();
    await fixture.whenStable();
    expect(streams[0].closed).toBe(true);
    expect(host.querySelector('.badge-live')).toBeNull();
    const req = browse();
    expect(query(req)).toBe('position=LATEST&limit=100&partition=2');
    await answer(req, [5, 6]);
    expect(rows()).toEqual(['0:6', '0:5']);
  });

  it('stops the tail, clears the list and reads the new topic when the topic changes, keeping the form', async () => {
    await answer(browse(), [1]);
    await set('limit', '20');
    button('Live tail').click();
    await fixture.whenStable();
    fixture.componentRef.setInput('topicName', 'payments/eu');
    await fixture.whenStable();
    expect(streams[0].closed).toBe(true);
    expect(rows()).toEqual([]);
    const req = browse('payments%2Feu');
    expect(query(req)).toBe('position=LATEST&limit=20');
    await answer(req, [9]);
    expect(rows()).toEqual(['0:9']);
  });
});
