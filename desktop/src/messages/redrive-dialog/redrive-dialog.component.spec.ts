import { TestBed } from '@angular/core/testing';
import { openDialogUnderTest } from '../../topics/testing/dialog-harness';
import { RedriveDialogComponent } from './redrive-dialog.component';

const REPUBLISH = 'http://127.0.0.1:8090/api/v1/clusters/c1/topics/orders.dlq/messages/republish';
const BODY = { query: {}, targetFromHeader: 'dlq.topic', keepPartition: false, keepTimestamp: false, headers: { add: [], remove: [] } };

describe('RedriveDialogComponent', () => {
  afterEach(() => TestBed.resetTestingModule());

  function open() {
    const harness = openDialogUnderTest(RedriveDialogComponent, { clusterId: 'c1', topicName: 'orders.dlq' });
    const { root, fixture } = harness;
    const text = (selector: string) => root.querySelector(selector)?.textContent?.replace(/\s+/g, ' ').trim() ?? null;
    const lines = (selector: string) => [...root.querySelectorAll(selector)].map((e) => e.textContent?.replace(/\s+/g, ' ').trim());
    const dryRun = async () => {
      [...root.querySelectorAll('button')].find((b) => b.textContent?.trim() === 'Dry run')!.click();
      await fixture.whenStable();
    };
    const settle = async () => {
      await new Promise((resolve) => setTimeout(resolve));
      await fixture.whenStable();
      fixture.detectChanges();
    };
    const cells = (selector: string) => [...root.querySelectorAll(selector)].map((row) => [...row.children].map((cell) => cell.textContent?.trim()).join(' '));
    return { ...harness, text, lines, cells, dryRun, settle };
  }

  it('asks for the header name before a dry run, and runs nothing without one', async () => {
    const { dryRun, text, http, fixture } = open();
    await dryRun();
    fixture.detectChanges();
    expect(text('.field-error[role=alert]')).toBe('Enter the name of the header that names each record’s topic.');
    http.verify();
  });

  it('shows the dry run’s targets, the most records first, and the records it would skip', async () => {
    const { type, dryRun, http, settle, lines, cells, text } = open();
    type('#redrive-header', ' dlq.topic ');
    await dryRun();
    const plan = http.expectOne({ method: 'POST', url: REPUBLISH });
    expect(plan.request.body).toEqual({ ...BODY, dryRun: true });
    plan.flush({
      targets: { payments: 2, orders: 1500, audit: 2 },
      missingTopic: [{ partition: 0, offset: 3, topic: 'gone' }],
      noHeader: [{ partition: 1, offset: 4 }, { partition: 1, offset: 8 }],
      // The lists hold the first ones; the totals count them all.
      noHeaderTotal: 2040,
      scanned: 3544,
      end: 'END_OF_RANGE',
    });
    await settle();
    expect(cells('.targets tbody tr')).toEqual(['orders 1,500', 'audit 2', 'payments 2']);
    expect(lines('.eyebrow')).toEqual(['Skipped: 1 record naming a missing topic', 'Skipped: 2,040 records without the header']);
    expect(lines('[aria-label="Records naming a missing topic"] li')).toEqual(['0:3 → gone']);
    expect(lines('[aria-label="Records without the header"] li')).toEqual(['1:4', '1:8']);
    expect(text('[role=note]')).toBeNull();
  });

  it('says when the dry run stopped before the end, so its counts are of the records read', async () => {
    const { type, dryRun, http, settle, text } = open();
    type('#redrive-header', 'dlq.topic');
    await dryRun();
    http.expectOne(REPUBLISH).flush({ targets: { orders: 3 }, missingTopic: [], noHeader: [], scanned: 120000, end: 'TIME_LIMIT' });
    await settle();
    expect(text('[role=note]')).toBe('The dry run stopped after 120,000 records; the counts are of those.');
  });

  it('sends only after a dry run for the name as it stands, then follows the job', async () => {
    const { type, dryRun, http, settle, submit, text } = open();
    type('#redrive-header', 'dlq.topic');
    await dryRun();
    http.expectOne(REPUBLISH).flush({ targets: { orders: 3 }, missingTopic: [], noHeader: [] });
    await settle();
    // Another name: the table no longer answers for it.
    type('#redrive-header', 'dlq.other');
    await submit();
    expect(text('.field-error[role=alert]')).toBe('Run the dry run first, to see where the records go.');
    http.expectNone(REPUBLISH);

    type('#redrive-header', 'dlq.topic');
    await dryRun();
    http.expectOne(REPUBLISH).flush({ targets: { orders: 3 }, missingTopic: [], noHeader: [] });
    await settle();
    await submit();
    const start = http.expectOne({ method: 'POST', url: REPUBLISH });
    expect(start.request.body).toEqual(BODY);
    start.flush({ id: 'j9', state: 'RUNNING', target: null, sent: 1, total: 3, failed: 0, error: null, startedAt: null, finishedAt: null });
    await settle();
    expect(text('.lead')).toBe('Sending 3 records to the topics their “dlq.topic” header names.');
    expect(text('.job-figures')).toBe('sent 1 / 3 · failed 0');
  });
});
