import { TestBed } from '@angular/core/testing';
import { signalStore } from '@ngrx/signals';
import { withChecked } from './checked';

interface Item {
  id: string;
  n: number;
}
const ListStore = signalStore(withChecked<Item>((item) => item.id));
const items = (...ids: string[]) => ids.map((id, n) => ({ id, n }));

describe('withChecked', () => {
  let store: InstanceType<typeof ListStore>;
  beforeEach(() => {
    TestBed.configureTestingModule({ providers: [ListStore] });
    store = TestBed.inject(ListStore);
  });
  const ids = () => store.checkedItems().map((item) => item.id);

  it('checks and unchecks by id, in the order checked, and knows a copy of an item by its id', () => {
    const [a, b, c] = items('a', 'b', 'c');
    store.toggleChecked(c);
    store.toggleChecked(a);
    store.toggleChecked(b);
    expect([ids(), store.checkedCount()]).toEqual([['c', 'a', 'b'], 3]);
    store.toggleChecked({ ...a });
    expect([ids(), store.isChecked(a), store.isChecked({ id: 'b', n: 99 })]).toEqual([['c', 'b'], false, true]);
  });

  it.each<[string, string[], string[], string[]]>([
    ['checks a page with none checked', [], ['a', 'b'], ['a', 'b']],
    ['checks the rest of a partly checked page', ['b'], ['a', 'b', 'c'], ['b', 'a', 'c']],
    ['unchecks a page all checked, keeping boxes of other pages', ['x', 'a', 'b'], ['a', 'b'], ['x']],
    ['leaves an empty page as it was', ['x'], [], ['x']],
  ])('the page box %s', (_case, before, page, after) => {
    for (const item of items(...before)) store.toggleChecked(item);
    store.toggleAll(items(...page));
    expect(ids()).toEqual(after);
  });

  it('counts a page as all checked only when it has items and each is checked', () => {
    expect(store.allChecked([])).toBe(false);
    store.toggleAll(items('a', 'b'));
    expect([store.allChecked(items('a', 'b')), store.allChecked(items('a', 'b', 'c'))]).toEqual([true, false]);
    store.clearChecked();
    expect([store.checkedCount(), store.allChecked(items('a'))]).toEqual([0, false]);
  });
});
