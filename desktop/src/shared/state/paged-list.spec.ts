import { TestBed } from '@angular/core/testing';
import { signalStore } from '@ngrx/signals';
import { Subject } from 'rxjs';
import { Page } from '../api/page';
import { PageQuery, withPagedList } from './paged-list';

interface Row {
  id: string;
}

/** Every call the store made, each answered by hand. */
interface Call<T> {
  clusterId: string;
  arg: T;
  answer: Subject<unknown>;
}

describe('withPagedList', () => {
  let lists: Call<PageQuery & { archived: boolean }>[];
  let removals: Call<string>[];

  const RowStore = signalStore(
    withPagedList({
      pageSize: 20,
      filters: { archived: false },
      key: (row: Row) => row.id,
      api: () => ({
        list: (clusterId, query) => {
          const answer = new Subject<Page<Row>>();
          lists.push({ clusterId, arg: query, answer: answer as Subject<unknown> });
          return answer;
        },
        remove: (clusterId, id) => {
          const answer = new Subject<unknown>();
          removals.push({ clusterId, arg: id, answer });
          return answer;
        },
      }),
    }),
  );
  let store: InstanceType<typeof RowStore>;

  const page = (ids: string[], total = ids.length) => ({ content: ids.map((id) => ({ id })), totalElements: total });
  const answer = (call: Call<unknown>, value: unknown) => {
    call.answer.next(value);
    call.answer.complete();
  };
  const fail = (call: Call<unknown>) => call.answer.error(new Error('refused'));
  const last = <T>(calls: Call<T>[]) => calls[calls.length - 1];
  const ids = () => store.items().map((row) => row.id);

  beforeEach(() => {
    lists = [];
    removals = [];
    TestBed.configureTestingModule({ providers: [RowStore] });
    store = TestBed.inject(RowStore);
  });

  it('asks for pages with the search and its own filters, back on the first page when either changes', async () => {
    await store.reload();
    expect(lists).toHaveLength(0); // no cluster yet

    const steps: [() => Promise<void>, Partial<PageQuery & { archived: boolean }>][] = [
      [() => store.init('c1'), { page: 0, size: 20, search: '', archived: false }],
      [() => store.setPage(3), { page: 3 }],
      [() => store.setSearch('pay'), { page: 0, search: 'pay' }],
      [() => store.setPage(2), { page: 2, search: 'pay' }],
      [() => store.setFilters({ archived: true }), { page: 0, search: 'pay', archived: true }],
      [() => store.setPage(-5), { page: 0 }],
    ];
    for (const [step, expected] of steps) {
      const done = step();
      expect(last(lists).arg).toMatchObject(expected);
      answer(last(lists), page(['r']));
      await done;
    }
    expect(lists).toHaveLength(steps.length);
  });

  it('keeps page, search and filters for the same cluster and starts afresh for another', async () => {
    let done = store.init('c1');
    answer(last(lists), page(['a'], 60));
    await done;
    done = store.setFilters({ archived: true });
    answer(last(lists), page(['b'], 60));
    await done;
    done = store.setPage(1);
    answer(last(lists), page(['c'], 60));
    await done;

    done = store.init('c1');
    expect(last(lists).arg).toMatchObject({ page: 1, archived: true });
    expect(ids()).toEqual(['c']); // the rows stay while it loads
    answer(last(lists), page(['c'], 60));
    await done;

    done = store.init('c2');
    expect([ids(), store.total(), store.page(), store.archived(), store.loaded()]).toEqual([[], 0, 0, false, false]);
    expect(last(lists)).toMatchObject({ clusterId: 'c2', arg: { page: 0, archived: false } });
  });

  it('fills the list only from the newest request: a late answer or failure of an older one is dropped', async () => {
    let done = store.init('c1');
    answer(last(lists), page(['a']));
    await done;

    const older = store.setSearch('o');
    const first = last(lists);
    const newer = store.setSearch('or');
    const second = last(lists);
    await older;
    expect(store.loading()).toBe(true);
    answer(second, page(['orders']));
    await newer;
    answer(first, page(['other', 'orders'], 2));
    fail(first);
    expect([ids(), store.total(), store.loading(), store.search()]).toEqual([['orders'], 1, false, 'or']);

    // A list of the cluster left behind never lands on the new one.
    void store.reload();
    const stale = last(lists);
    done = store.init('c2');
    answer(stale, page(['from-c1']));
    answer(last(lists), page(['from-c2']));
    await done;
    expect(ids()).toEqual(['from-c2']);
  });

  it('keeps rows, total and page when a load fails', async () => {
    let done = store.init('c1');
    answer(last(lists), page(['a', 'b'], 60));
    await done;
    done = store.setPage(1);
    fail(last(lists));
    await done;
    expect([ids(), store.total(), store.page(), store.loading(), store.loaded()]).toEqual([['a', 'b'], 60, 1, false, true]);
  });

  it('removes a row after the agent agrees, rejects when it refuses, and leaves a cluster it moved away from alone', async () => {
    let done = store.init('c1');
    answer(last(lists), page(['a', 'b', 'c'], 3));
    await done;

    let removed = store.remove('a');
    expect(last(removals)).toMatchObject({ clusterId: 'c1', arg: 'a' });
    expect(ids()).toEqual(['a', 'b', 'c']); // nothing goes before the answer
    answer(last(removals), null);
    await removed;
    expect([ids(), store.total()]).toEqual([['b', 'c'], 2]);

    removed = store.remove('b');
    fail(last(removals));
    await expect(removed).rejects.toThrow('refused');
    expect([ids(), store.total()]).toEqual([['b', 'c'], 2]);

    removed = store.remove('b');
    const pending = last(removals);
    done = store.init('c2');
    answer(last(lists), page(['b'], 1)); // another cluster may have a row with the same key
    await done;
    answer(pending, null);
    await removed;
    expect([ids(), store.total()]).toEqual([['b'], 1]);
    expect(lists).toHaveLength(2); // no reload after a delete
  });

  it('never counts below 0 when rows go locally', async () => {
    const done = store.init('c1');
    answer(last(lists), page(['a'], 1));
    await done;
    store.removeLocal('a');
    store.removeLocal('a');
    expect([ids(), store.total()]).toEqual([[], 0]);
  });
});
