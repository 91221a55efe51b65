import { DIALOG_DATA, DialogRef } from '@angular/cdk/dialog';
import { localMillis } from '../../shared/format/local-time';
import { provideHttpClient } from '@angular/common/http';
import { HttpTestingController, TestRequest, provideHttpClientTesting } from '@angular/common/http/testing';
import { TestBed } from '@angular/core/testing';
import { ToastService } from '../../shared/toast/toast.service';
import { OffsetChange, ResetOffsetsRequest } from '../consumer-group.model';
import { ResetOffsetsDialogComponent, ResetOffsetsDialogData } from './reset-offsets-dialog.component';

const CLUSTER = 'c1';
const RESET_URL = `http://127.0.0.1:8090/api/v1/clusters/${CLUSTER}/consumer-groups/team%2Fa/offsets/reset`;
const CHANGES: OffsetChange[] = [
  { topic: 'orders', partition: 0, previousOffset: 1000, newOffset: 0 },
  { topic: 'orders', partition: 1, previousOffset: 0, newOffset: 20 },
  { topic: 'orders', partition: 2, previousOffset: null, newOffset: 7 },
  { topic: 'orders', partition: 3, previousOffset: 5, newOffset: 5 },
];

describe('ResetOffsetsDialogComponent', () => {
  let http: HttpTestingController;
  let close: ReturnType<typeof vi.fn>;

  function open(data: Partial<ResetOffsetsDialogData> = {}) {
    close = vi.fn();
    TestBed.configureTestingModule({
      providers: [
        provideHttpClient(),
        provideHttpClientTesting(),
        { provide: DialogRef, useValue: { close } },
        {
          provide: DIALOG_DATA,
          useValue: { clusterId: CLUSTER, groupId: 'team/a', topics: ['orders', 'payments'], canApply: true, ...data },
        },
      ],
    });
    http = TestBed.inject(HttpTestingController);
    const fixture = TestBed.createComponent(ResetOffsetsDialogComponent);
    fixture.detectChanges();
    const root = fixture.nativeElement as HTMLElement;
    const settle = async () => {
      await fixture.whenStable();
      fixture.detectChanges();
    };
    const input = (name: string) => root.querySelector<HTMLInputElement>(`input[formcontrolname=${name}]`);
    const type = async (name: string, value: string) => {
      const el = input(name)!;
      el.value = value;
      el.dispatchEvent(new Event('input'));
      await settle();
    };
    const choose = async (name: string, value: string) => {
      [...root.querySelectorAll<HTMLInputElement>(`input[formcontrolname=${name}]`)].find((radio) => radio.value === value)!.click();
      await settle();
    };
    const button = (label: string) =>
      [...root.querySelectorAll<HTMLButtonElement>('footer button')].find((b) => b.textContent?.trim() === label) ?? null;
    const preview = async (): Promise<TestRequest> => {
      root.querySelector('form')!.dispatchEvent(new Event('submit'));
      await settle();
      return http.expectOne(RESET_URL);
    };
    const answer = async (req: TestRequest, changes: OffsetChange[]) => {
      req.flush({ changes });
      await settle();
    };
    const text = () => root.textContent!.replace(/\s+/g, ' ');
    return { fixture, root, input, type, choose, button, preview, answer, text, settle };
  }

  afterEach(() => {
    http.verify();
    TestBed.resetTestingModule();
  });

  it.each<[string, Partial<ResetOffsetsDialogData>, Record<string, unknown>, boolean]>([
    ['the header', {}, { scope: 'all', topic: 'orders', partition: null, strategy: 'EARLIEST', shiftBy: -100 }, false],
    ['a topic block', { topic: 'payments' }, { scope: 'topic', topic: 'payments', partition: null, strategy: 'EARLIEST' }, true],
    ['a partition row', { topic: 'payments', partition: 4 }, { scope: 'topic', topic: 'payments', partition: 4, strategy: 'OFFSET', offset: null }, true],
  ])('opened from %s starts with its defaults', (_case, data, form, topicShown) => {
    const { fixture, input } = open(data);
    const component = fixture.componentInstance as unknown as { form: { getRawValue(): Record<string, unknown> } };
    expect(component.form.getRawValue()).toMatchObject(form);
    expect(input('topic') !== null).toBe(topicShown);
    const hourAgo = Date.now() - 3_600_000;
    expect(localMillis(component.form.getRawValue()['timestamp'] as string)).toBeGreaterThan(hourAgo - 61_000);
  });

  it('shows what a partition row cannot preview without an offset, and sends nothing', async () => {
    const { root, text, settle } = open({ topic: 'orders', partition: 2 });
    root.querySelector('form')!.dispatchEvent(new Event('submit'));
    await settle();
    expect(text()).toContain('Enter an offset of 0 or more.');
    http.expectNone(RESET_URL);
  });

  it('previews as a dry run and draws each change', async () => {
    const { root, preview, answer, text, button } = open();
    const req = await preview();
    expect(req.request.body).toEqual({
      strategy: 'EARLIEST', topics: [], partition: null, offset: null, timestamp: null, shiftBy: null, dryRun: true,
    });
    await answer(req, CHANGES);
    expect(text()).toContain('3 of 4 partitions move');
    const rows = [...root.querySelectorAll('.preview-table tbody tr')].map((tr) =>
      [...tr.querySelectorAll('td')].map((td) => td.textContent!.trim()),
    );
    expect(rows).toEqual([
      ['orders/0', '1,000', '0', '-1,000'],
      ['orders/1', '0', '20', '+20'],
      ['orders/2', 'none', '7', 'new'],
      ['orders/3', '5', '5', '0'],
    ]);
    expect(root.querySelector('.preview-table tbody tr:nth-child(1) .down')).not.toBeNull();
    expect(root.querySelector('.preview-table tbody tr:nth-child(2) .up')).not.toBeNull();
    expect(button('Preview')).toBeNull();
    expect(button('Apply reset')!.disabled).toBe(false);
  });

  it('says so when nothing would change, and offers no apply', async () => {
    const { choose, preview, answer, text, button } = open();
    await choose('strategy', 'SHIFT_BY');
    await answer(await preview(), []);
    expect(text()).toContain('0 of 0 partitions move');
    expect(text()).toContain('Nothing to change: no partition has a committed offset to shift from.');
    expect(button('Apply reset')!.disabled).toBe(true);
  });

  it('drops the preview when a field changes, and brings back Preview', async () => {
    const { choose, preview, answer, button, root } = open();
    await answer(await preview(), CHANGES);
    await choose('strategy', 'LATEST');
    expect(root.querySelector('.preview')).toBeNull();
    expect(button('Apply reset')).toBeNull();
    expect(button('Preview')!.disabled).toBe(false);
  });

  it('drops a preview answer that arrives after a field changed, so the screen never shows it', async () => {
    const { type, choose, preview, answer, button, root, text } = open();
    await choose('scope', 'topic');
    await type('topic', 'orders');
    const stale = await preview();
    expect(button('Previewing…')!.disabled).toBe(true);
    await type('topic', 'payments');
    await answer(stale, CHANGES);
    expect(root.querySelector('.preview')).toBeNull();
    expect(text()).not.toContain('partitions move');
    expect(button('Preview')!.disabled).toBe(false);

    // The preview on screen is the one for the form as it is now, and Apply sends exactly that form.
    const fresh = await preview();
    expect((fresh.request.body as ResetOffsetsRequest).topics).toEqual(['payments']);
    await answer(fresh, [{ topic: 'payments', partition: 0, previousOffset: 9, newOffset: 0 }]);
    expect(text()).toContain('1 of 1 partition move');
    button('Apply reset')!.click();
    const applied = http.expectOne(RESET_URL);
    expect(applied.request.body).toEqual({ ...(fresh.request.body as ResetOffsetsRequest), dryRun: false });
    applied.flush({ changes: [{ topic: 'payments', partition: 0, previousOffset: 9, newOffset: 0 }] });
    await vi.waitFor(() => expect(close).toHaveBeenCalledWith(true));
  });

  it('drops an error of a stale preview as well', async () => {
    const { choose, preview, settle, text } = open();
    const stale = await preview();
    await choose('strategy', 'LATEST');
    stale.flush({ message: 'Group is gone.' }, { status: 404, statusText: 'Not Found' });
    await settle();
    expect(text()).not.toContain('Group is gone.');
  });

  it('applies, announces the partitions and closes with true', async () => {
    const { preview, answer, button } = open();
    await answer(await preview(), CHANGES);
    button('Apply reset')!.click();
    const req = http.expectOne(RESET_URL);
    expect((req.request.body as ResetOffsetsRequest).dryRun).toBe(false);
    req.flush({ changes: CHANGES });
    await vi.waitFor(() => expect(close).toHaveBeenCalledWith(true));
    expect(TestBed.inject(ToastService).toasts().map((t) => [t.title, t.detail])).toEqual([['Offsets reset', 'team/a: 4 partitions']]);
  });

  it('keeps the preview and shows the agent’s sentence when the apply is refused', async () => {
    const { preview, answer, button, text, settle } = open();
    await answer(await preview(), CHANGES);
    button('Apply reset')!.click();
    http.expectOne(RESET_URL).flush({ message: 'Stop the consumers of “team/a” first.' }, { status: 409, statusText: 'Conflict' });
    await settle();
    expect(text()).toContain('Stop the consumers of “team/a” first.');
    expect(text()).toContain('3 of 4 partitions move');
    expect(button('Apply reset')!.disabled).toBe(false);
    expect(close).not.toHaveBeenCalled();
  });

  it('lets a group with active consumers preview but not apply', async () => {
    const { preview, answer, button, text } = open({ canApply: false });
    expect(text()).toContain('This group has active consumers. You can preview a reset');
    await answer(await preview(), CHANGES);
    const apply = button('Apply reset')!;
    expect(apply.disabled).toBe(true);
    expect(apply.title).toBe('Stop the group’s consumers first');
  });

  it.each<[string, number | null, string]>([
    ['its message', 400, 'Shift must not be 0.'],
    ['its own sentence without one', null, 'Could not preview the reset.'],
  ])('shows a refused preview with %s', async (_case, status, shown) => {
    const { preview, settle, text } = open();
    const req = await preview();
    if (status === null) {
      req.flush('Bad Gateway', { status: 502, statusText: 'Bad Gateway' });
    } else {
      req.flush({ message: shown }, { status, statusText: 'Bad Request' });
    }
    await settle();
    expect(text()).toContain(shown);
  });
});
