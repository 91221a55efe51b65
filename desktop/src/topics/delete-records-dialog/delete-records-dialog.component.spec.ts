import { TestBed } from '@angular/core/testing';
import { openDialogUnderTest } from '../testing/dialog-harness';
import { CLUSTER, TOPICS_API } from '../testing/topic.fixture';
import { DeleteRecordsDialogComponent } from './delete-records-dialog.component';

const GROUPS_API = `http://127.0.0.1:8090/api/v1/clusters/${CLUSTER}/consumer-groups`;

describe('DeleteRecordsDialogComponent', () => {
  const partition = { partition: 2, leader: 1, replicas: [1], inSyncReplicas: [1], beginningOffset: 100, endOffset: 250, messageCount: 150 };

  function open() {
    const dialog = openDialogUnderTest(DeleteRecordsDialogComponent, { clusterId: CLUSTER, topicName: 'orders', partition });
    dialog.http.expectOne(`${TOPICS_API}/orders/consumer-groups`).flush({
      groups: [{ groupId: 'billing', state: 'Empty', members: 0, partitions: 3, lag: 40 }],
      truncated: false,
    });
    dialog.fixture.detectChanges();
    const settle = async () => {
      await dialog.fixture.whenStable();
      dialog.fixture.detectChanges();
    };
    const press = async () => {
      [...dialog.root.querySelectorAll<HTMLButtonElement>('button')].find((b) => b.textContent!.includes('Delete records'))!.click();
      await settle();
    };
    const tick = () => {
      const box = dialog.root.querySelector<HTMLInputElement>('input[type=checkbox]')!;
      box.checked = true;
      box.dispatchEvent(new Event('change'));
      dialog.fixture.detectChanges();
    };
    const loss = () => dialog.root.querySelector('.loss')?.textContent?.replace(/\s+/g, ' ').trim();
    const error = () => dialog.root.querySelector('.field-error')?.textContent?.trim();
    return { ...dialog, settle, press, tick, loss, error };
  }

  afterEach(() => TestBed.resetTestingModule());

  it('defaults to the end, names what is lost, and deletes only once the loss is acknowledged', async () => {
    const { input, root, press, tick, loss, error, http, close, toasts, fixture } = open();
    expect(input('input[aria-label="First offset to keep"]').value).toBe('250');
    expect(root.textContent).toContain('holds offsets 100 to 250');
    expect(loss()).toBe('Offsets 100 to 249 — up to 150 records — are deleted for good, for every consumer.');
    await press();
    expect(error()).toBe('Tick the box to confirm that these records are lost.');
    http.expectNone(`${TOPICS_API}/orders/delete-records`);

    tick();
    await press();
    const req = http.expectOne({ method: 'POST', url: `${TOPICS_API}/orders/delete-records` });
    expect(req.request.body).toEqual({ 2: 250 });
    req.flush({ 2: 250 });
    await fixture.whenStable();
    expect(close).toHaveBeenCalledWith(true);
    expect(toasts()).toEqual([['success', 'Records deleted', 'orders P2 now starts at 250']]);
  });

  it("takes a chosen group's committed offset on the partition", async () => {
    const { root, input, settle, loss, http } = open();
    const select = root.querySelector<HTMLSelectElement>('select')!;
    expect([...select.options].map((o) => o.textContent!.trim())).toEqual(['The end of the partition', 'Committed offset of billing']);
    select.value = 'billing';
    select.dispatchEvent(new Event('change'));
    http.expectOne(`${GROUPS_API}/billing`).flush({
      groupId: 'billing',
      partitions: [
        { topic: 'orders', partition: 1, committedOffset: 10 },
        { topic: 'orders', partition: 2, committedOffset: 180 },
      ],
    });
    await settle();
    expect(input('input[aria-label="First offset to keep"]').value).toBe('180');
    expect(loss()).toContain('up to 80 records');
  });

  it.each([['99'], ['251'], ['ten']])('refuses the offset %s outside the log, sending nothing', async (offset) => {
    const { type, tick, press, error, loss, http } = open();
    type('input[aria-label="First offset to keep"]', offset);
    tick();
    await press();
    expect(loss()).toBeUndefined();
    expect(error()).toBe('Enter an offset from 100 to 250.');
    http.expectNone(`${TOPICS_API}/orders/delete-records`);
  });
});
