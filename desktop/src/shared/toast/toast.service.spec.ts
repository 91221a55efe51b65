import { TestBed } from '@angular/core/testing';
import { ToastService } from './toast.service';

describe('ToastService', () => {
  let toasts: ToastService;

  beforeEach(() => {
    vi.useFakeTimers();
    toasts = TestBed.inject(ToastService);
  });

  afterEach(() => vi.useRealTimers());

  const ids = () => toasts.toasts().map((t) => t.id);

  it('stacks toasts oldest first and removes each 4500 ms after it appeared', () => {
    toasts.success('one');
    vi.advanceTimersByTime(1000);
    toasts.success('two');
    toasts.success('three');
    expect(toasts.toasts().map((t) => [t.id, t.kind, t.title])).toEqual([
      [1, 'success', 'one'],
      [2, 'success', 'two'],
      [3, 'success', 'three'],
    ]);
    vi.advanceTimersByTime(3500);
    expect(ids()).toEqual([2, 3]);
    vi.advanceTimersByTime(999);
    expect(ids()).toEqual([2, 3]);
    vi.advanceTimersByTime(1);
    expect(ids()).toEqual([]);
  });

  it('keeps errors 7000 ms, info 4500 ms and sticky toasts until dismissed', () => {
    toasts.error('bad', 'why');
    toasts.info('note');
    toasts.sticky('notice', 'read me');
    vi.advanceTimersByTime(4500);
    expect(toasts.toasts().map((t) => t.title)).toEqual(['bad', 'notice']);
    vi.advanceTimersByTime(2500);
    expect(toasts.toasts().map((t) => t.title)).toEqual(['notice']);
    vi.advanceTimersByTime(600_000);
    expect(toasts.toasts().map((t) => [t.kind, t.detail])).toEqual([['info', 'read me']]);
    toasts.dismiss(3);
    expect(toasts.toasts()).toEqual([]);
  });

  it('ignores a dismiss of an id that is not listed, such as the timer after a manual dismiss', () => {
    toasts.success('a');
    toasts.success('b');
    toasts.dismiss(1);
    toasts.dismiss(42);
    vi.advanceTimersByTime(4500);
    expect(ids()).toEqual([]);
    toasts.success('c');
    expect(ids()).toEqual([3]);
  });
});
