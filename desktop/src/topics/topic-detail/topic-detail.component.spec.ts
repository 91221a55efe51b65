import { Dialog } from '@angular/cdk/dialog';
import { provideHttpClient } from '@angular/common/http';
import { HttpTestingController, provideHttpClientTesting } from '@angular/common/http/testing';
import { TestBed } from '@angular/core/testing';
import { Router, provideRouter } from '@angular/router';
import { of } from 'rxjs';
import { ToastService } from '../../shared/toast/toast.service';
import { CLUSTER, COPIES_API, TOPICS_API, config, copy, detail, partition } from '../testing/topic.fixture';
import { TopicCopy, TopicDetail } from '../topic.model';
import { TopicDetailComponent } from './topic-detail.component';

describe('TopicDetailComponent', () => {
  let http: HttpTestingController;

  async function render(topic: TopicDetail, copies: TopicCopy[] = []) {
    TestBed.configureTestingModule({ providers: [provideHttpClient(), provideHttpClientTesting(), provideRouter([])] });
    http = TestBed.inject(HttpTestingController);
    const fixture = TestBed.createComponent(TopicDetailComponent);
    fixture.componentRef.setInput('clusterId', CLUSTER);
    fixture.componentRef.setInput('topicName', topic.name);
    fixture.detectChanges();
    http.expectOne(`${TOPICS_API}/${topic.name}`).flush(topic);
    http.expectOne(`${COPIES_API}?target=${topic.name}`).flush(copies);
    await fixture.whenStable();
    fixture.detectChanges();
    const root = fixture.nativeElement as HTMLElement;
    const text = (selector: string) => root.querySelector(selector)?.textContent?.replace(/\s+/g, ' ').trim();
    const tab = async (name: string) => {
      [...root.querySelectorAll<HTMLButtonElement>('[role=tab]')].find((b) => b.textContent?.trim() === name)!.click();
      fixture.detectChanges();
      await fixture.whenStable();
      fixture.detectChanges();
    };
    return { fixture, root, text, tab };
  }

  afterEach(() => {
    http.verify();
    TestBed.resetTestingModule();
  });

  it('shows the facts, the lanes with their bars and replica chips', async () => {
    const silent = { ...partition(2, 0, [3]), size: null };
    const topic = detail('orders', [partition(0, 0, [1, 2, 3], [1, 2]), partition(1, 1234, [2, 3, 1]), silent]);
    const { root, text } = await render(topic);
    expect([...root.querySelectorAll('.facts-line > span')].map((f) => f.textContent?.trim())).toEqual([
      '3 partitions',
      'RF 1',
      '1,234 messages',
    ]);
    const lanes = root.querySelectorAll<HTMLElement>('.lane:not(.lane-head)');
    expect([...lanes].map((l) => l.querySelector<HTMLElement>('.meter-fill')!.style.width)).toEqual(['2%', '100%', '2%']);
    expect([...lanes[1].querySelectorAll('.lane-figures > span')].map((f) => f.textContent?.trim())).toEqual(['0 → 1,234', '1,234 msg', '121 KiB']);
    // The leader's bytes on disk; where its broker did not answer, a dash that says so.
    const unknown = lanes[2].querySelector('.size')!;
    expect([unknown.textContent?.trim(), unknown.getAttribute('aria-label')]).toEqual(['—', 'Broker 3 did not answer in time, so the size is not known.']);
    // The console's tooltip (never the web view's own title) says it, and describes the chip to screen readers.
    const tooltip = (chip: Element) => document.getElementById(chip.getAttribute('aria-describedby') ?? '')?.textContent;
    const chips = [...lanes[0].querySelectorAll('.chip')].map((c) => [c.textContent?.trim(), tooltip(c)]);
    expect(lanes[0].querySelector('.chip[title]')).toBeNull();
    expect(chips).toEqual([['1', 'In sync'], ['2', 'In sync'], ['3', 'Out of sync']]);
  });

  it('never puts a sensitive value on screen', async () => {
    const topic = { ...detail('orders'), configs: [config('sasl.secret', 'hunter2', { sensitive: true }), config('retention.ms', '5', { readOnly: true })] };
    const { root, tab } = await render(topic);
    await tab('Configuration');
    const rows = [...root.querySelectorAll('tbody tr')].map((r) => [...r.querySelectorAll('td')].map((td) => td.textContent?.replace(/\s+/g, ' ').trim()));
    expect(rows).toEqual([
      ['sasl.secret', '••••••', 'overridden'],
      ['retention.ms ro', '5', 'overridden'],
    ]);
    expect(root.textContent).not.toContain('hunter2');
  });

  it.each([
    ['COMPLETED', {}, 'Copied messages from orders', null],
    ['CANCELLED', {}, 'Stopped copying messages from orders', 'The messages copied before you stopped it stay in this topic.'],
    [
      'FAILED',
      { error: 'The target topic was deleted.' },
      'Copying messages failed from orders',
      'The target topic was deleted. The messages copied before it failed stay in this topic.',
    ],
  ])('tells of a %s copy', async (state, fields, line, note) => {
    const finished = copy(state, { copied: 7, finishedAt: new Date().toISOString(), ...fields });
    const { root, text } = await render(detail('orders-copy'), [finished]);
    expect(text('.copy-text')).toBe(line);
    expect(root.querySelector('.copy-text a')?.getAttribute('href')).toBe(`/clusters/${CLUSTER}/topics/orders`);
    expect(text('.copy-count')).toBe('7 of 10');
    expect(text('.copy-note') ?? null).toBe(note);
    expect(root.querySelector('.copy-banner [aria-label=Dismiss]')).not.toBeNull();
    expect(root.querySelector('.copy-track')).toBeNull();
  });

  it.each([
    [true, 'Resume'],
    [false, null],
  ])('offers Resume only for a copy that can go on (%s)', async (resumable, button) => {
    const stopped = copy('FAILED', { copied: 4, finishedAt: new Date().toISOString(), error: 'The agent stopped during the copy: 4 of 10 copied.', resumable });
    const { root } = await render(detail('orders-copy'), [stopped]);
    const buttons = [...root.querySelectorAll('.copy-banner button')].map((b) => b.textContent?.trim()).filter((t) => t);
    expect(buttons[0] ?? null).toBe(button);
  });

  it('shows groups with their state badge and lag, faint when 0, and the truncation note', async () => {
    const { root, tab, text } = await render(detail('orders'));
    await tab('Consumers');
    expect(text('[role=tabpanel]')).toBe('Finding consumer groups…');
    http.expectOne(`${TOPICS_API}/orders/consumer-groups`).flush({
      groups: [
        { groupId: 'billing', state: 'STABLE', members: 2, partitions: 3, lag: 12345 },
        { groupId: 'audit', state: 'PREPARING_REBALANCE', members: 0, partitions: 1, lag: 0 },
      ],
      truncated: true,
    });
    await tab('Consumers');
    const rows = [...root.querySelectorAll('tbody tr')];
    expect(rows.map((r) => r.querySelector('.badge')?.className)).toEqual(['badge badge-success', 'badge badge-accent']);
    expect(rows.map((r) => r.querySelector('.badge')?.textContent?.trim())).toEqual(['Stable', 'Preparing rebalance']);
    expect(rows.map((r) => [r.lastElementChild?.textContent?.trim(), r.lastElementChild?.classList.contains('faint')])).toEqual([
      ['12,345', false],
      ['0', true],
    ]);
    expect(rows[0].querySelector('a')?.getAttribute('href')).toBe(`/clusters/${CLUSTER}/consumer-groups/billing`);
    expect(text('.note')).toBe('This cluster has more consumer groups than Nerio scans, so this list may be incomplete.');
  });
});

describe('TopicDetailComponent actions', () => {
  let http: HttpTestingController;
  let navigate: ReturnType<typeof vi.fn>;
  let dialogResult: unknown;
  let opened: { component: unknown; data: unknown }[];

  async function render(topic = detail('orders', [partition(0, 7)])) {
    opened = [];
    TestBed.configureTestingModule({
      providers: [
        provideHttpClient(),
        provideHttpClientTesting(),
        provideRouter([]),
        // Each dialog "closes" at once with the result the test chose.
        { provide: Dialog, useValue: { open: (component: unknown, config: { data: unknown }) => (opened.push({ component, data: config.data }), { closed: of(dialogResult) }) } },
      ],
    });
    http = TestBed.inject(HttpTestingController);
    navigate = vi.fn().mockResolvedValue(true);
    TestBed.inject(Router).navigate = navigate as unknown as Router['navigate'];
    const fixture = TestBed.createComponent(TopicDetailComponent);
    fixture.componentRef.setInput('clusterId', CLUSTER);
    fixture.componentRef.setInput('topicName', topic.name);
    fixture.detectChanges();
    http.expectOne(`${TOPICS_API}/${topic.name}`).flush(topic);
    http.expectOne(`${COPIES_API}?target=${topic.name}`).flush([]);
    await fixture.whenStable();
    fixture.detectChanges();
    const root = fixture.nativeElement as HTMLElement;
    const press = async (name: string) => {
      [...root.querySelectorAll<HTMLButtonElement>('button')].find((b) => b.textContent?.trim() === name)!.click();
      await fixture.whenStable();
      fixture.detectChanges();
    };
    return { fixture, root, press };
  }

  const toasts = () => TestBed.inject(ToastService).toasts().map((t) => [t.kind, t.title, t.detail]);

  afterEach(() => {
    http.verify();
    TestBed.resetTestingModule();
  });

  it.each([
    ['marked internal by the agent', { ...detail('__consumer_offsets'), internal: true }],
    ['named with a leading "__" but not marked', detail('__local_state')],
  ])('offers no change to a topic %s, says why, and still clones it', async (_case, topic) => {
    const { root, press } = await render(topic);
    const button = (name: string) => [...root.querySelectorAll<HTMLButtonElement>('.toolbar button')].find((b) => b.textContent?.trim() === name)!;
    const why = (name: string) => document.getElementById(button(name).getAttribute('aria-describedby') ?? '')?.textContent;
    const locked = ['Add partitions', 'Edit config', 'Rename', 'Delete'];
    expect(locked.map((name) => [name, button(name).getAttribute('aria-disabled'), why(name)])).toEqual([
      ['Add partitions', 'true', "This is one of Kafka's internal topics; Nerio does not change its partitions."],
      ['Edit config', 'true', "This is one of Kafka's internal topics; Nerio does not change its configuration."],
      ['Rename', 'true', "This is one of Kafka's internal topics; Nerio does not rename it."],
      ['Delete', 'true', "This is one of Kafka's internal topics; Nerio does not delete it."],
    ]);
    dialogResult = true;
    for (const name of locked) {
      await press(name);
    }
    expect(opened).toEqual([]);
    expect(navigate).not.toHaveBeenCalled();

    expect(button('Clone').getAttribute('aria-disabled')).toBeNull();
    dialogResult = undefined;
    await press('Clone');
    expect(opened).toHaveLength(1);
  });

  it('reloads the topic and, with Consumers showing, its groups once after a configuration change', async () => {
    const { press, fixture } = await render();
    await press('Consumers');
    http.expectOne(`${TOPICS_API}/orders/consumer-groups`).flush({ groups: [], truncated: false });
    dialogResult = { ok: true };
    await press('Edit config');
    expect(opened[0].data).toMatchObject({ clusterId: CLUSTER, topicName: 'orders' });
    http.expectOne(`${TOPICS_API}/orders/consumer-groups`).flush({ groups: [], truncated: false });
    http.expectOne(`${TOPICS_API}/orders`).flush(detail('orders'));
    await fixture.whenStable();
    fixture.detectChanges();

    // An answer without a body, or no answer at all, reloads nothing.
    for (const result of [null, undefined]) {
      dialogResult = result;
      await press('Edit config');
    }
  });

  it('renames, announcing and following the name the agent gave; nothing when the agent refuses', async () => {
    const { press } = await render();
    dialogResult = { name: 'orders.v2', option: false };
    await press('Rename');
    const plain = http.expectOne({ method: 'POST', url: `${TOPICS_API}/orders/rename` });
    expect(plain.request.body).toEqual({ newName: 'orders.v2' });
    plain.flush({ name: 'orders.v2' });
    await vi.waitFor(() => expect(navigate).toHaveBeenCalledWith(['/clusters', CLUSTER, 'topics', 'orders.v2']));
    expect(toasts()).toEqual([['success', 'Topic renamed', 'orders → orders.v2']]);

    // Copying: the new topic's page shows the copy, and the toast says the original goes only after it.
    navigate.mockClear();
    dialogResult = { name: 'orders.v3', option: true };
    await press('Rename');
    const copying = http.expectOne({ method: 'POST', url: `${TOPICS_API}/orders/rename` });
    expect(copying.request.body).toEqual({ newName: 'orders.v3', copyMessages: true });
    copying.flush({ name: 'orders.v3' });
    await vi.waitFor(() => expect(navigate).toHaveBeenCalledWith(['/clusters', CLUSTER, 'topics', 'orders.v3']));
    expect(toasts().at(-1)).toEqual(['success', 'Renaming topic', 'Copying messages into orders.v3; “orders” is deleted once every message is copied.']);

    navigate.mockClear();
    await press('Rename');
    http.expectOne(`${TOPICS_API}/orders/rename`).flush({ message: 'exists' }, { status: 409, statusText: 'Conflict' });
    await new Promise((resolve) => setTimeout(resolve));
    expect(navigate).not.toHaveBeenCalled();
    expect(toasts().filter(([kind]) => kind === 'success')).toHaveLength(2);
  });

  it('deletes after the confirmation and goes to the list; nothing without it', async () => {
    const { press } = await render();
    dialogResult = false;
    await press('Delete');
    http.expectNone(`${TOPICS_API}/orders`);

    dialogResult = true;
    await press('Delete');
    expect(opened.at(-1)?.data).toMatchObject({ title: 'Delete “orders”?', confirmLabel: 'Delete topic', danger: true });
    http.expectOne({ method: 'DELETE', url: `${TOPICS_API}/orders` }).flush(null);
    await vi.waitFor(() => expect(navigate).toHaveBeenCalledWith(['/clusters', CLUSTER, 'topics']));
    expect(toasts()).toEqual([['success', 'Topic deleted', 'orders']]);
  });

  it.each([
    ['copying', { name: 'orders-copy', copying: true }],
    ['not copying', { name: 'orders-copy', copying: false }],
  ])('goes to the clone, %s, with the message count offered', async (_case, result) => {
    const { press } = await render();
    dialogResult = result;
    await press('Clone');
    expect(opened[0].data).toEqual({ clusterId: CLUSTER, topicName: 'orders', messageCount: 7 });
    expect(navigate).toHaveBeenCalledWith(['/clusters', CLUSTER, 'topics', 'orders-copy']);
  });
});
