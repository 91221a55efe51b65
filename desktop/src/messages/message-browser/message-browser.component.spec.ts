import { Dialog } from '@angular/cdk/dialog';
import { HttpTestingController, TestRequest } from '@angular/common/http/testing';
import { Router } from '@angular/router';
import { EMPTY } from 'rxjs';
import { ComponentFixture, TestBed } from '@angular/core/testing';
import { MessageHeader, MessageRecord, RecordSchema } from '../message.model';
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

  describe('records written through a schema registry', () => {
    const schema = (over: Partial<RecordSchema>): RecordSchema => ({
      format: 'AVRO',
      schemaId: 7,
      subject: 'orders-value',
      version: 2,
      json: null,
      error: null,
      ...over,
    });
    const decodedValue = schema({ json: '{"id":"o-1","amount":12}' });
    const decodedKey = schema({ format: 'PROTOBUF', schemaId: 3, subject: 'orders-key', version: 1, json: '{"n":5}' });
    const failedValue = schema({ schemaId: 99, subject: null, version: null, error: 'Schema 99 is not known to the registry.' });
    const viewer = () => host.querySelector('app-json-viewer')?.textContent;
    const note = () => host.querySelector('.decode-note')?.textContent?.trim() ?? null;
    const eyebrows = () => [...host.querySelectorAll('.detail-body .eyebrow')].map((e) => e.textContent?.replace(/\s+/g, ' ').trim());
    const rowText = (i: number) => host.querySelectorAll('.row-text')[i]?.textContent?.trim();

    async function load(...records: MessageRecord[]) {
      browse().flush({ records, truncated: false });
      await new Promise((resolve) => setTimeout(resolve));
      await fixture.whenStable();
    }

    it('shows the decoded key and value by default, and the real text with Raw on and again off', async () => {
      await load(record({ offset: 1, key: 'AAAAAAMC', keyEncoding: 'BASE64', value: 'AAAAAAcK', valueEncoding: 'BASE64', keySchema: decodedKey, valueSchema: decodedValue }));
      const raw = host.querySelector('.raw-switch') as HTMLButtonElement;
      expect(raw.getAttribute('aria-checked')).toBe('false');
      expect(viewer()).toBe('{"id":"o-1","amount":12}');
      expect(host.querySelector('.key-box')?.textContent?.trim()).toBe('{"n":5}');
      expect(rowText(0)).toBe('{"n":5} · {"id":"o-1","amount":12}');
      expect(eyebrows()).toEqual(['Key · Protobuf · id 3 · orders-key v1', 'Value · Avro · id 7 · orders-value v2']);

      raw.click();
      await fixture.whenStable();
      expect(raw.getAttribute('aria-checked')).toBe('true');
      expect(viewer()).toBe('AAAAAAcK');
      expect(host.querySelector('.key-box')?.textContent?.trim()).toBe('AAAAAAMC');
      expect(rowText(0)).toBe('AAAAAAMC · AAAAAAcK');
      expect(eyebrows()).toEqual(['Key · BASE64', 'Value · BASE64']);

      raw.click();
      await fixture.whenStable();
      expect(viewer()).toBe('{"id":"o-1","amount":12}');
    });

    it('shows a value that could not be decoded raw with the reason, beside a decoded one', async () => {
      await load(
        record({ offset: 1, key: null, keyEncoding: 'NULL', value: 'AAAAAGMK', valueEncoding: 'BASE64', valueSchema: failedValue }),
        record({ offset: 2, key: null, keyEncoding: 'NULL', value: 'AAAAAAcK', valueEncoding: 'BASE64', valueSchema: decodedValue }),
      );
      expect(rowText(0)).toBe('{"id":"o-1","amount":12}');
      expect(rowText(1)).toBe('AAAAAGMK');
      (host.querySelectorAll('.row')[1] as HTMLButtonElement).click();
      await fixture.whenStable();
      expect(viewer()).toBe('AAAAAGMK');
      expect(note()).toBe('Shown raw: Schema 99 is not known to the registry.');
      expect(eyebrows()).toEqual(['Value · BASE64']);
    });

    it('offers no Raw switch when nothing on screen was decoded', async () => {
      await load(record({ offset: 1 }), record({ offset: 2, valueSchema: failedValue }));
      expect(host.querySelector('.raw-switch')).toBeNull();
      expect(note()).toBe('Shown raw: Schema 99 is not known to the registry.');
    });
  });

  describe('choosing records', () => {
    const boxes = () => [...host.querySelectorAll<HTMLInputElement>('.rows .row-check')];
    const pageBox = () => host.querySelector('.page-check') as HTMLInputElement;
    const bar = () => host.querySelector('.choice-count')?.textContent?.trim() ?? null;
    const click = async (element: HTMLElement) => {
      element.click();
      await fixture.whenStable();
    };

    it('checks rows and the page with keyboard-reachable boxes, and counts them', async () => {
      await answer(browse(), [1, 2, 3]);
      expect(boxes().map((box) => [box.getAttribute('aria-label'), box.checked])).toEqual([
        ['Choose record 0:3', false],
        ['Choose record 0:2', false],
        ['Choose record 0:1', false],
      ]);
      expect(bar()).toBeNull();
      await click(boxes()[1]);
      expect([bar(), pageBox().checked, pageBox().indeterminate]).toEqual(['1 record chosen', false, true]);
      // The row itself still selects the record for the detail, without touching the boxes.
      await click(host.querySelectorAll<HTMLButtonElement>('button.row')[0]);
      expect(bar()).toBe('1 record chosen');
      await click(pageBox());
      expect([bar(), boxes().every((box) => box.checked), pageBox().indeterminate]).toEqual(['3 records chosen', true, false]);
      await click(pageBox());
      expect([bar(), boxes().some((box) => box.checked)]).toEqual([null, false]);
    });

    it('opens Send to topic with the records chosen, and Edit and send with the record shown', async () => {
      const dialogs = vi.spyOn(TestBed.inject(Dialog), 'open').mockReturnValue({ closed: EMPTY } as never);
      const navigate = vi.spyOn(TestBed.inject(Router), 'navigate').mockResolvedValue(true);
      await answer(browse(), [1, 2]);
      await click(boxes()[1]);
      await click(boxes()[0]);
      await click(button('Send to topic…'));
      expect(dialogs.mock.calls[0][1]).toMatchObject({ data: { clusterId: 'c1', topicName: 'orders', choice: { records: [{ partition: 0, offset: 1 }, { partition: 0, offset: 2 }] } } });

      await click(button('Edit and send'));
      expect(navigate).toHaveBeenCalledWith(['/clusters', 'c1', 'topics', 'orders', 'produce'], {
        state: { draft: expect.objectContaining({ key: { text: 'k', format: 'STRING', subject: '', version: null }, partition: 0 }) },
      });
    });

    it('offers every match after a search, and a new query clears the choice', async () => {
      await answer(browse(), [1]);
      await click(boxes()[0]);
      await click([...host.querySelectorAll<HTMLButtonElement>('[role=tab]')].find((tab) => tab.textContent?.trim() === 'Search')!);
      host.querySelector('app-message-search form')!.dispatchEvent(new Event('submit'));
      await fixture.whenStable();
      const stream = streams.at(-1)!;
      stream.open();
      for (const offset of [10, 11]) stream.emit(JSON.stringify(record({ offset })), 'match');
      stream.emit(JSON.stringify({ reason: 'END_OF_RANGE' }), 'done');
      await fixture.whenStable();
      expect(bar()).toBeNull();
      await click(button('Select all 2 matches'));
      expect([bar(), boxes().every((box) => box.checked), button('Select all 2 matches')]).toEqual(['All 2 matches chosen', true, undefined]);

      await click([...host.querySelectorAll<HTMLButtonElement>('[role=tab]')].find((tab) => tab.textContent?.trim() === 'Browse')!);
      await click(button('Load'));
      await answer(browse(), [1]);
      expect(bar()).toBeNull();
    });
  });
});
