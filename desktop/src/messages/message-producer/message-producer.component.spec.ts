import { HttpTestingController } from '@angular/common/http/testing';
import { ComponentFixture, TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';
import { ToastService } from '../../shared/toast/toast.service';
import { JsonViewerComponent } from '../json-viewer/json-viewer.component';
import { JsonViewerStub, setUpMessageTests } from '../testing/message-testing';
import { MessageProducerComponent } from './message-producer.component';
import { ProduceDraft, produceDraft } from '../produce-draft';
import { record } from '../testing/fake-event-stream';

const URL = 'http://127.0.0.1:8090/api/v1/clusters/c1/topics/orders/messages';

describe('MessageProducerComponent', () => {
  let fixture: ComponentFixture<MessageProducerComponent>;
  let http: HttpTestingController;
  let host: HTMLElement;

  beforeEach(async () => {
    TestBed.overrideComponent(MessageProducerComponent, { remove: { imports: [JsonViewerComponent] }, add: { imports: [JsonViewerStub] } });
    ({ http } = setUpMessageTests(provideRouter([])));
    fixture = TestBed.createComponent(MessageProducerComponent);
    fixture.componentRef.setInput('clusterId', 'c1');
    fixture.componentRef.setInput('topicName', 'orders');
    host = fixture.nativeElement;
    await fixture.whenStable();
  });

  afterEach(() => http.verify());

  const field = (label: string) => host.querySelector(`[aria-label="${label}"]`) as HTMLInputElement | HTMLSelectElement;
  const button = (text: string) => [...host.querySelectorAll('button')].find((b) => b.textContent?.trim() === text) as HTMLButtonElement;
  const text = (selector: string) => host.querySelector(selector)?.textContent?.trim() ?? null;
  const toasts = () => TestBed.inject(ToastService).toasts().map((t) => [t.title, t.detail]);

  async function type(label: string, value: string) {
    const element = field(label);
    element.value = value;
    element.dispatchEvent(new Event(element instanceof HTMLSelectElement ? 'change' : 'input'));
    await fixture.whenStable();
  }

  // The answer resolves the send a task later; then the view draws it.
  async function settle() {
    await new Promise((resolve) => setTimeout(resolve));
    await fixture.whenStable();
  }

  async function click(caption: string) {
    button(caption).click();
    await fixture.whenStable();
  }

  it('prettifies JSON with its numbers kept, and shows the parser’s complaint without touching other text', async () => {
    await type('Value', '{"b":1,"a":[12345678901234567890,1.0]}');
    expect(text('app-json-viewer')).toBe('{"b":1,"a":[12345678901234567890,1.0]}');
    await click('Prettify JSON');
    expect(field('Value').value).toBe('{\n  "b": 1,\n  "a": [\n    12345678901234567890,\n    1.0\n  ]\n}');

    await type('Value', 'plain text');
    await click('Prettify JSON');
    expect(field('Value').value).toBe('plain text');
    const complaint = text('.json-error');
    expect(complaint).toMatch(/JSON/);
    // Editing leaves the complaint; only the next check changes it.
    await type('Value', '[1, 2]');
    expect(text('.json-error')).toBe(complaint);
    await click('Validate JSON');
    expect(text('.json-error')).toBeNull();
    expect(toasts()).toEqual([['Valid JSON', undefined]]);
  });

  it('previews only STRING values that are not blank, and turns NULL into a tombstone', async () => {
    await type('Value', '   ');
    expect(host.querySelector('app-json-viewer')).toBeNull();
    await type('Value', 'typed before NULL');
    await type('Value encoding', 'BASE64');
    expect(host.querySelector('app-json-viewer')).toBeNull();
    expect(field('Value').getAttribute('placeholder')).toBe('base64-encoded bytes');
    await type('Value encoding', 'NULL');
    expect(field('Value')).toBeNull();
    expect(text('.tombstone')).toBe('A null value (tombstone) will be produced.');

    await click('Produce message');
    const req = http.expectOne(URL);
    expect(req.request.body).toMatchObject({ key: null, keyEncoding: 'NULL', value: null, valueEncoding: 'NULL', headers: [] });
    req.flush({ partition: 0, offset: 1 });
  });

  it('keeps the last success beside a later failure, and allows one send at a time', async () => {
    await type('Key', 'k');
    await click('Produce message');
    expect(button('Producing…').disabled).toBe(true);
    await click('Producing…');
    http.expectOne(URL).flush({ partition: 2, offset: 41 });
    await settle();
    expect(text('.result-box')).toMatch(/Produced\s*partition 2 · offset 41/);
    expect(toasts()).toEqual([['Message produced', 'partition 2 · offset 41']]);

    await click('Produce message');
    http.expectOne(URL).flush({ message: 'Partition 9 does not exist.' }, { status: 400, statusText: 'Bad Request' });
    await settle();
    expect(text('.error-box')).toBe('Partition 9 does not exist.');
    expect(text('.result-box')).toMatch(/partition 2 · offset 41/);

    await click('Produce message');
    http.expectOne(URL).flush('gateway down', { status: 502, statusText: 'Bad Gateway' });
    await settle();
    expect(text('.error-box')).toBe('Could not produce the message.');
  });

  it('sends nothing while the partition is negative', async () => {
    const partition = host.querySelector('#produce-partition') as HTMLInputElement;
    partition.value = '-1';
    partition.dispatchEvent(new Event('input'));
    await click('Produce message');
    http.expectNone(URL);
    expect(partition.classList).toContain('invalid');
  });

  describe('with a schema', () => {
    const REGISTRY = 'http://127.0.0.1:8090/api/v1/clusters/c1/schema-registry/subjects';
    const labelled = (caption: string) =>
      [...host.querySelectorAll('label')].find((l) => l.querySelector('.field-label')?.textContent?.trim() === caption)?.querySelector('input, select') as
        | HTMLInputElement
        | HTMLSelectElement
        | undefined;
    const options = (select: HTMLSelectElement) => [...select.options].map((o) => o.textContent?.trim());
    // The subject is asked about once typing pauses.
    const pause = () => new Promise((resolve) => setTimeout(resolve, 350));

    async function choose(element: HTMLSelectElement | HTMLInputElement, value: string) {
      element.value = value;
      element.dispatchEvent(new Event(element instanceof HTMLSelectElement ? 'change' : 'input'));
      await fixture.whenStable();
    }

    it('offers the formats in order and asks for a subject only with a schema format', async () => {
      expect(options(field('Key encoding') as HTMLSelectElement)).toEqual(['Text', 'Base64', 'Avro', 'Protobuf', 'JSON Schema']);
      expect(options(field('Value encoding') as HTMLSelectElement)).toEqual(['Text', 'Base64', 'Avro', 'Protobuf', 'JSON Schema', 'Null (tombstone)']);
      expect(labelled('Value subject')).toBeUndefined();
      await type('Value encoding', 'JSON_SCHEMA');
      expect(labelled('Value subject')?.value).toBe('orders-value');
      expect(labelled('Key subject')).toBeUndefined();
      await type('Key encoding', 'AVRO');
      expect(labelled('Key subject')?.value).toBe('orders-key');
      await pause();
      http.expectOne(`${REGISTRY}/orders-value/versions`).flush([1]);
      http.expectOne(`${REGISTRY}/orders-key/versions`).flush([1]);
    });

    it('sends a Protobuf value with the chosen version and message, and shows the refusal inline', async () => {
      await type('Value encoding', 'PROTOBUF');
      await pause();
      http.expectOne(`${REGISTRY}/orders-value/versions`).flush([1, 2]);
      http.expectOne(`${REGISTRY}/orders-value/versions/latest`).flush({ schema: 'syntax = "proto3"; package shop; message Order {} message Refund {}' });
      await settle();
      expect(options(labelled('Value schema version') as HTMLSelectElement)).toEqual(['latest', '1', '2']);
      await choose(labelled('Value schema version')!, '1');
      http.expectOne(`${REGISTRY}/orders-value/versions`).flush([1, 2]);
      http.expectOne(`${REGISTRY}/orders-value/versions/1`).flush({ schema: 'syntax = "proto3"; package shop; message Order {} message Refund {}' });
      await settle();
      expect(options(labelled('Value message') as HTMLSelectElement)).toEqual(['shop.Order (first)', 'shop.Refund']);
      await choose(labelled('Value message')!, 'shop.Refund');
      await type('Value', '{"amount":"12.5"}');

      await click('Produce message');
      const req = http.expectOne(URL);
      expect(req.request.body).toMatchObject({
        value: '{"amount":"12.5"}',
        valueEncoding: 'STRING',
        valueFormat: 'PROTOBUF',
        valueSubject: 'orders-value',
        valueSchemaVersion: 1,
        valueMessage: 'shop.Refund',
        key: null,
        keyEncoding: 'NULL',
      });
      req.flush({ message: 'amount: expected a long, got "12.5"', error: 'schema mismatch' }, { status: 400, statusText: 'Bad Request' });
      await settle();
      expect(text('.error-box')).toBe('amount: expected a long, got "12.5"');
    });

    it('says beside the field when the registry has no such subject, without a toast', async () => {
      await type('Value encoding', 'AVRO');
      await choose(labelled('Value subject')!, 'missing');
      await pause();
      http
        .expectOne(`${REGISTRY}/missing/versions`)
        .flush({ message: 'The schema registry refused: Subject not found.', error: 'not found' }, { status: 404, statusText: 'Not Found' });
      await settle();
      expect(text('.field-error')).toBe('The schema registry refused: Subject not found.');
      expect(labelled('Value subject')?.getAttribute('aria-describedby')).toBe('produce-Value-subject-error');
      expect(toasts()).toEqual([]);
    });
  });
});

describe('MessageProducerComponent filled from a record', () => {
  afterEach(() => history.replaceState(null, ''));

  async function openWith(draft: ProduceDraft) {
    TestBed.overrideComponent(MessageProducerComponent, { remove: { imports: [JsonViewerComponent] }, add: { imports: [JsonViewerStub] } });
    const { http } = setUpMessageTests(provideRouter([]));
    // "Edit and send" hands the record over with the navigation; a reload finds it in the page's history entry.
    history.replaceState({ draft }, '');
    const fixture = TestBed.createComponent(MessageProducerComponent);
    fixture.componentRef.setInput('clusterId', 'c1');
    fixture.componentRef.setInput('topicName', 'orders');
    await fixture.whenStable();
    const host = fixture.nativeElement as HTMLElement;
    const field = (label: string) => (host.querySelector(`[aria-label="${label}"]`) as HTMLInputElement | HTMLSelectElement | null)?.value ?? null;
    return { fixture, http, host, field };
  }

  it('fills key, value, headers and partition, and sends them as the record had them', async () => {
    const { fixture, http, host, field } = await openWith(
      produceDraft(
        record({
          partition: 2,
          key: 'AAE=',
          keyEncoding: 'BASE64',
          value: '{"id":4711}',
          headers: [
            { key: 'trace', value: 't-1', encoding: 'STRING' },
            { key: 'bin', value: 'AAE=', encoding: 'BASE64' },
          ],
        }),
      ),
    );
    expect([field('Key'), field('Key encoding'), field('Value'), field('Value encoding'), field('Header 1 name'), field('Header 1 value'), field('Header 2 name')]).toEqual([
      'AAE=', 'BASE64', '{"id":4711}', 'STRING', 'trace', 't-1', null,
    ]);
    expect((host.querySelector('#produce-partition') as HTMLInputElement).value).toBe('2');
    expect(host.querySelector('[role=note]')?.textContent?.trim()).toBe('1 header of the record left out: the producer writes text headers only.');

    (host.querySelector('form') as HTMLFormElement).dispatchEvent(new Event('submit'));
    await fixture.whenStable();
    const sent = http.expectOne({ method: 'POST', url: URL });
    expect(sent.request.body).toEqual({
      key: 'AAE=', keyEncoding: 'BASE64', value: '{"id":4711}', valueEncoding: 'STRING', partition: 2,
      headers: [{ key: 'trace', value: 't-1', encoding: 'STRING' }],
    });
    sent.flush({ partition: 2, offset: 10 });
    http.verify();
  });

  it('fills a decoded value with its schema’s format, subject and version', async () => {
    const valueSchema = { format: 'AVRO' as const, schemaId: 3, subject: 'orders-v2', version: 4, json: '{"id":1}', error: null };
    const { host, field, http } = await openWith(produceDraft(record({ key: null, keyEncoding: 'NULL', value: 'AAAAAAMC', valueEncoding: 'BASE64', valueSchema })));
    expect([field('Key'), field('Value encoding'), field('Value')]).toEqual(['', 'AVRO', '{"id":1}']);
    const subject = host.querySelector('.subject-field input') as HTMLInputElement;
    expect(subject.value).toBe('orders-v2');
    http.match(() => true).forEach((req) => req.flush([4]));
  });
});
