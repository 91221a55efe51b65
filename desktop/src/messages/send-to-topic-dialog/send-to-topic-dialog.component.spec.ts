import { TestBed } from '@angular/core/testing';
import { openDialogUnderTest } from '../../topics/testing/dialog-harness';
import { RecordChoice, RecordJob } from '../message.model';
import { SendToTopicDialogComponent } from './send-to-topic-dialog.component';

const API = 'http://127.0.0.1:8090/api/v1/clusters/c1';
const job = (over: Partial<RecordJob> = {}): RecordJob => ({
  id: 'j1', state: 'RUNNING', target: 'orders-retry', sent: 0, total: 2, failed: 0, error: null, startedAt: null, finishedAt: null, ...over,
});

describe('SendToTopicDialogComponent', () => {
  afterEach(() => TestBed.resetTestingModule());

  function open(choice: RecordChoice = { records: [{ partition: 0, offset: 4 }, { partition: 2, offset: 9 }] }) {
    const harness = openDialogUnderTest(SendToTopicDialogComponent, { clusterId: 'c1', topicName: 'orders', choice });
    const { http, root, fixture } = harness;
    const topics = (names: string[], search?: string) => {
      const req = http.expectOne((r) => r.url === `${API}/topics` && r.params.get('search') === (search ?? null));
      expect([req.request.params.get('size'), req.request.params.get('includeInternal')]).toEqual(['100', 'false']);
      req.flush({ content: names.map((name) => ({ name, internal: false, partitionCount: 1, replicationFactor: 1 })), totalElements: names.length });
      fixture.detectChanges();
    };
    const options = () => [...root.querySelectorAll('select[aria-label="Target topic"] option')].map((o) => o.textContent?.trim());
    const choose = (name: string) => {
      const select = root.querySelector('select[aria-label="Target topic"]') as HTMLSelectElement;
      select.value = name;
      select.dispatchEvent(new Event('change'));
      fixture.detectChanges();
    };
    const text = (selector: string) => root.querySelector(selector)?.textContent?.replace(/\s+/g, ' ').trim() ?? null;
    return { ...harness, topics, options, choose, text };
  }

  it('lists the cluster’s topics after the same topic, searches them, and says what Send will do', async () => {
    const { topics, options, choose, text, type, fixture } = open();
    topics(['audit', 'orders', 'orders-retry']);
    expect(options()).toEqual(['orders (the same topic)', 'audit', 'orders-retry']);
    expect(text('.summary')).toBeNull();

    type('#send-target-find', 'retry');
    await new Promise((resolve) => setTimeout(resolve, 300));
    topics(['orders-retry'], 'retry');
    expect(options()).toEqual(['orders (the same topic)', 'orders-retry']);

    choose('orders-retry');
    expect(text('.summary')).toBe('Send 2 records to orders-retry');
    choose('orders');
    expect(text('.summary')).toBe('Send 2 records to orders');
    await fixture.whenStable();
  });

  it('sends nothing without a target', async () => {
    const { topics, submit, root, http } = open();
    topics([]);
    await submit();
    expect(root.querySelector('.field-error[role=alert]')?.textContent?.trim()).toBe('Choose the topic to send the records to.');
    http.verify();
  });

  it('sends the choice with its options, then follows the job with progress and Stop', async () => {
    const { topics, choose, submit, http, root, fixture, type, text } = open({ query: { text: 'rush', direction: 'FORWARD' }, count: null });
    topics(['orders-retry']);
    choose('orders-retry');
    (root.querySelector('[formcontrolname=keepTimestamp]') as HTMLInputElement).click();
    [...root.querySelectorAll('button')].filter((b) => b.textContent?.trim() === 'Add')[0].click();
    fixture.detectChanges();
    type('[aria-label="Added header 1 name"]', 'retried');
    type('[aria-label="Added header 1 value"]', 'yes');
    expect(text('.summary')).toBe('Send every match of the search to orders-retry');

    await submit();
    const start = http.expectOne({ method: 'POST', url: `${API}/topics/orders/messages/republish` });
    expect(start.request.body).toEqual({
      query: { text: 'rush', direction: 'FORWARD' },
      target: 'orders-retry',
      keepPartition: false,
      keepTimestamp: true,
      headers: { add: [{ key: 'retried', value: 'yes' }], remove: [] },
    });
    start.flush(job({ total: 7 }), { status: 202, statusText: 'Accepted' });
    await fixture.whenStable();
    fixture.detectChanges();
    expect(text('.job-figures')).toBe('sent 0 / 7 · failed 0');

    const stop = [...root.querySelectorAll('button')].find((b) => b.textContent?.trim() === 'Stop')!;
    stop.click();
    http.expectOne({ method: 'DELETE', url: `${API}/record-jobs/j1` }).flush(job({ state: 'CANCELLED', sent: 3, total: 7 }));
    await fixture.whenStable();
    fixture.detectChanges();
    expect(text('.job-figures')).toBe('sent 3 / 7 · failed 0 · Stopped');
    expect([...root.querySelectorAll('button')].some((b) => b.textContent?.trim() === 'Stop')).toBe(false);
  });

  it('lists the records a job did not send, and keeps the form with the agent’s sentence when it refuses', async () => {
    const { topics, choose, submit, http, fixture, root, text } = open();
    topics(['orders-retry']);
    choose('orders-retry');
    await submit();
    http.expectOne(`${API}/topics/orders/messages/republish`).flush({ message: 'Send at most 10,000 records at once.' }, { status: 400, statusText: 'Bad' });
    await fixture.whenStable();
    fixture.detectChanges();
    expect(root.querySelector('.field-error[role=alert]')?.textContent?.trim()).toBe('Send at most 10,000 records at once.');

    await submit();
    const failures = [{ partition: 2, offset: 9, message: 'Record too large.' }];
    http.expectOne(`${API}/topics/orders/messages/republish`).flush(job({ state: 'COMPLETED', sent: 1, failed: 1, failures }));
    await fixture.whenStable();
    fixture.detectChanges();
    expect(text('.job-figures')).toBe('sent 1 / 2 · failed 1 · Done');
    expect(text('.job-failures')).toBe('2:9 · Record too large.');
  });
});
