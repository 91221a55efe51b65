import { Dialog } from '@angular/cdk/dialog';
import { provideHttpClient } from '@angular/common/http';
import { HttpTestingController, provideHttpClientTesting } from '@angular/common/http/testing';
import { TestBed } from '@angular/core/testing';
import { Router, provideRouter } from '@angular/router';
import { of } from 'rxjs';
import { ToastService } from '../../shared/toast/toast.service';
import { CLUSTER, TOPICS_API, summary } from '../testing/topic.fixture';
import { TopicListComponent } from './topic-list.component';

describe('TopicListComponent', () => {
  let http: HttpTestingController;

  function render() {
    TestBed.configureTestingModule({ providers: [provideHttpClient(), provideHttpClientTesting(), provideRouter([])] });
    http = TestBed.inject(HttpTestingController);
    const fixture = TestBed.createComponent(TopicListComponent);
    fixture.componentRef.setInput('clusterId', CLUSTER);
    fixture.detectChanges();
    const root = fixture.nativeElement as HTMLElement;
    const answer = async (names: string[], total = names.length) => {
      const pending = http.match((r) => r.url === TOPICS_API);
      expect(pending).toHaveLength(1);
      pending[0].flush({ content: names.map((n) => summary(n, n.startsWith('__'))), totalElements: total });
      await vi.advanceTimersByTimeAsync(0);
      fixture.detectChanges();
      return pending[0].request.params;
    };
    const typeSearch = async (text: string, waitMs: number) => {
      const box = root.querySelector('input[type=search]') as HTMLInputElement;
      box.value = text;
      box.dispatchEvent(new Event('input'));
      await vi.advanceTimersByTimeAsync(waitMs);
    };
    const text = () => root.textContent!.replace(/\s+/g, ' ');
    return { fixture, root, answer, typeSearch, text };
  }

  beforeEach(() => vi.useFakeTimers());

  afterEach(() => {
    http.verify();
    TestBed.resetTestingModule();
    vi.useRealTimers();
  });

  it('searches once the box has been quiet for 250 ms, trimmed, and not again for the same text', async () => {
    const { answer, typeSearch } = render();
    await answer(['a']);
    await typeSearch('o', 100);
    await typeSearch('or', 100);
    await typeSearch(' ord ', 249);
    expect(http.match(TOPICS_API)).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect((await answer(['orders'])).get('search')).toBe('ord');

    await typeSearch(' orde', 100);
    await typeSearch(' ord ', 300);
    expect(http.match((r) => r.url === TOPICS_API)).toHaveLength(0);
  });

  it('shows the search the list is filtered by when the view opens again, and clears it for another cluster', async () => {
    const { fixture, answer, typeSearch } = render();
    await answer(['a', 'orders']);
    await typeSearch('orders', 250);
    await answer(['orders']);
    fixture.destroy();

    const again = TestBed.createComponent(TopicListComponent);
    again.componentRef.setInput('clusterId', CLUSTER);
    again.detectChanges();
    const box = () => (again.nativeElement as HTMLElement).querySelector('input[type=search]') as HTMLInputElement;
    expect(box().value).toBe('orders');
    const reopened = http.match((r) => r.url === TOPICS_API);
    expect(reopened.map((r) => r.request.params.get('search'))).toEqual(['orders']);
    reopened.forEach((r) => r.flush({ content: [summary('orders')], totalElements: 1 }));
    again.componentRef.setInput('clusterId', 'other');
    again.detectChanges();
    await vi.advanceTimersByTimeAsync(0);
    again.detectChanges();
    expect(box().value).toBe('');
    const other = http.match((r) => r.url.includes('/clusters/other/topics'));
    expect(other.map((r) => r.request.params.has('search'))).toEqual([false]);
    other.forEach((r) => r.flush({ content: [], totalElements: 0 }));
  });

  it.each([
    [[], 0, '0 topics'],
    [['a'], 1, '1 topic'],
    [['a'], 1234, '1,234 topics'],
  ])('counts %j of %s as “%s”', async (names, total, line) => {
    const { answer, root } = render();
    await answer(names, total);
    expect(root.querySelector('.count')?.textContent?.trim()).toBe(line);
  });

  it('shows the empty states for a bare cluster and for a search without matches', async () => {
    const { answer, typeSearch, text } = render();
    expect(text()).toContain('Loading topics…');
    await answer([]);
    expect(text()).toContain('No topics found');
    expect(text()).toContain('This cluster has no topics yet.');
    await typeSearch('zzz', 250);
    await answer([]);
    expect(text()).toContain('No topics match your search.');
  });

  it('shows each topic\'s size, a badge per kind of partition at risk, and an empty size cell that says why', async () => {
    const { fixture, root } = render();
    http.expectOne((r) => r.url === TOPICS_API).flush({
      content: [
        { ...summary('healthy'), size: 5 * 1024 * 1024 },
        { ...summary('lagging'), size: 2048, underReplicated: 2 },
        { ...summary('silent'), size: null, unansweredBrokers: [3] },
        { ...summary('lost'), size: null, offline: 1, underReplicated: 1 },
      ],
      totalElements: 4,
    });
    await vi.advanceTimersByTimeAsync(0);
    fixture.detectChanges();
    const rows = [...root.querySelectorAll('tbody tr')].map((tr) => ({
      badges: [...tr.querySelectorAll('.badge')].map((b) => b.textContent!.trim()),
      size: tr.querySelector('td.size')!.textContent!.trim(),
      why: tr.querySelector('td.size')!.getAttribute('aria-label'),
    }));
    expect(rows).toEqual([
      { badges: [], size: '5.0 MiB', why: null },
      { badges: ['2 under-replicated'], size: '2.0 KiB', why: null },
      { badges: [], size: '', why: 'Broker 3 did not answer in time, so the size is not known.' },
      { badges: ['1 offline', '1 under-replicated'], size: '', why: 'A partition has no leader, so the size is not known.' },
    ]);
  });

  it.each([
    [120, 0, 'Page 1 of 3', false],
    [50, 0, 'Page 1 of 1', true],
    [51, 0, 'Page 1 of 2', false],
  ])('pages %s topics: %s', async (total, _page, line, nextDisabled) => {
    const { answer, text, root } = render();
    await answer(['a', '__consumer_offsets'], total);
    expect(text()).toContain(line);
    const [previous, next] = [...root.querySelectorAll<HTMLButtonElement>('.pager button')];
    expect([previous.disabled, next.disabled]).toEqual([true, nextDisabled]);
    expect(root.querySelectorAll('tbody .badge').length).toBe(1);
  });

  it('moves to the next page and back to the first when the internal switch changes', async () => {
    const { answer, root, fixture } = render();
    await answer(['a'], 120);
    root.querySelectorAll<HTMLButtonElement>('.pager button')[1].click();
    expect((await answer(['b'], 120)).get('page')).toBe('1');
    expect(root.textContent).toContain('Page 2 of 3');
    (root.querySelector('.internal input') as HTMLInputElement).click();
    fixture.detectChanges();
    const params = await answer(['c'], 120);
    expect([params.get('page'), params.get('includeInternal')]).toEqual(['0', 'true']);
  });

  it('opens a topic by a click or Enter on its row, never through its buttons', async () => {
    const { answer, root, fixture } = render();
    await answer(['orders/eu']);
    const navigate = vi.spyOn(TestBed.inject(Router), 'navigate').mockResolvedValue(true);
    const row = root.querySelector<HTMLElement>('tbody tr')!;
    const remove = row.querySelector<HTMLButtonElement>('[aria-label=Delete]')!;
    remove.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    remove.click();
    fixture.detectChanges();
    expect(navigate).not.toHaveBeenCalled();
    row.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    row.click();
    expect(navigate.mock.calls).toEqual([
      [['/clusters', CLUSTER, 'topics', 'orders/eu']],
      [['/clusters', CLUSTER, 'topics', 'orders/eu']],
    ]);
    document.querySelector<HTMLElement>('app-confirm-dialog button')?.click();
  });
});

describe('TopicListComponent dialogs', () => {
  let http: HttpTestingController;
  let dialogResult: unknown;

  async function render(topic = summary('orders')) {
    TestBed.configureTestingModule({
      providers: [
        provideHttpClient(),
        provideHttpClientTesting(),
        provideRouter([]),
        // Each dialog "closes" at once with the result the test chose.
        { provide: Dialog, useValue: { open: () => ({ closed: of(dialogResult) }) } },
      ],
    });
    http = TestBed.inject(HttpTestingController);
    const navigate = vi.fn().mockResolvedValue(true);
    TestBed.inject(Router).navigate = navigate as unknown as Router['navigate'];
    const fixture = TestBed.createComponent(TopicListComponent);
    fixture.componentRef.setInput('clusterId', CLUSTER);
    fixture.detectChanges();
    http.expectOne((r) => r.url === TOPICS_API).flush({ content: [topic], totalElements: 1 });
    await fixture.whenStable();
    fixture.detectChanges();
    const root = fixture.nativeElement as HTMLElement;
    const press = (label: string) => root.querySelector<HTMLButtonElement>(`[aria-label=${label}]`)!.click();
    const reloads = () => http.match((r) => r.url === TOPICS_API).length;
    return { root, fixture, press, navigate, reloads };
  }

  const toasts = () => TestBed.inject(ToastService).toasts().map((t) => [t.kind, t.title, t.detail]);

  afterEach(() => {
    http.verify();
    TestBed.resetTestingModule();
  });

  it.each([
    ['goes to a clone that messages are copied into', { name: 'orders-copy', copying: true }, 1, 0],
    ['reloads after a clone without a copy', { name: 'orders-copy', copying: false }, 0, 1],
    ['does nothing when the clone dialog is cancelled', undefined, 0, 0],
  ])('%s', async (_case, result, navigations, reloads) => {
    const { press, navigate, reloads: count } = await render();
    dialogResult = result;
    press('Clone');
    expect(navigate).toHaveBeenCalledTimes(navigations);
    if (navigations) {
      expect(navigate).toHaveBeenCalledWith(['/clusters', CLUSTER, 'topics', 'orders-copy']);
    }
    expect(count()).toBe(reloads);
  });

  it('renames to the name entered and reloads; a refused rename changes nothing', async () => {
    const { press, fixture, reloads } = await render();
    dialogResult = { name: 'orders.v2', option: false };
    press('Rename');
    await fixture.whenStable();
    http.expectOne({ method: 'POST', url: `${TOPICS_API}/orders/rename` }).flush(summary('orders.v2'));
    await vi.waitFor(() => expect(reloads()).toBe(1));
    expect(toasts()).toEqual([['success', 'Topic renamed', 'orders → orders.v2']]);

    press('Rename');
    await fixture.whenStable();
    http.expectOne(`${TOPICS_API}/orders/rename`).flush({ message: 'exists' }, { status: 409, statusText: 'Conflict' });
    await new Promise((resolve) => setTimeout(resolve));
    expect(reloads()).toBe(0);
    expect(toasts()).toHaveLength(1);
  });

  it('deletes after the confirmation and drops the row without a reload', async () => {
    const { press, fixture, root, reloads } = await render();
    dialogResult = true;
    press('Delete');
    await fixture.whenStable();
    http.expectOne({ method: 'DELETE', url: `${TOPICS_API}/orders` }).flush(null);
    await vi.waitFor(() => expect(toasts()).toEqual([['success', 'Topic deleted', 'orders']]));
    fixture.detectChanges();
    expect(root.textContent).toContain('0 topics');
    expect(reloads()).toBe(0);
  });

  it.each([
    ['marked internal by the agent', summary('__consumer_offsets', true)],
    ['named with a leading "__" but not marked', summary('__local_state', false)],
    ['marked internal whatever its name', summary('connect-status', true)],
  ])('offers neither rename nor delete for a topic %s, and says why', async (_case, topic) => {
    const { root, press, fixture, navigate } = await render(topic);
    const button = (label: string) => root.querySelector<HTMLButtonElement>(`[aria-label=${label}]`)!;
    const why = (label: string) => document.getElementById(button(label).getAttribute('aria-describedby') ?? '')?.textContent;
    expect([button('Rename'), button('Delete'), button('Clone')].map((b) => b.getAttribute('aria-disabled'))).toEqual(['true', 'true', null]);
    expect([why('Rename'), why('Delete')]).toEqual([
      "This is one of Kafka's internal topics; Nerio does not rename it.",
      "This is one of Kafka's internal topics; Nerio does not delete it.",
    ]);

    dialogResult = true;
    press('Delete');
    dialogResult = 'renamed';
    press('Rename');
    await fixture.whenStable();
    // No request goes out (verified after each test), and the row is not opened either.
    expect(navigate).not.toHaveBeenCalled();
  });

  it('reloads after a topic was created, not after the dialog was dismissed', async () => {
    const { root, reloads } = await render();
    const create = [...root.querySelectorAll('button')].find((b) => b.textContent?.includes('New topic'))!;
    dialogResult = undefined;
    create.click();
    expect(reloads()).toBe(0);
    dialogResult = summary('new');
    create.click();
    expect(reloads()).toBe(1);
  });
});
