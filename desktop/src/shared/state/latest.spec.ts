import { EnvironmentInjector, createEnvironmentInjector, runInInjectionContext } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { Subject } from 'rxjs';
import { Latest, latestOnly } from './latest';

describe('latestOnly', () => {
  let injector: EnvironmentInjector;
  let latest: Latest;
  let applied: string[];
  const handlers = (tag: string) => ({
    next: (value: string) => applied.push(`${tag}:${value}`),
    error: () => applied.push(`${tag}:failed`),
  });

  beforeEach(() => {
    injector = createEnvironmentInjector([], TestBed.inject(EnvironmentInjector));
    latest = runInInjectionContext(injector, () => latestOnly());
    applied = [];
  });

  it('never lets a late answer or failure of an older request replace the newer one', async () => {
    const older = new Subject<string>();
    const newer = new Subject<string>();
    const olderDone = latest.run(older, handlers('older'));
    const newerDone = latest.run(newer, handlers('newer'));
    await olderDone; // dropped requests end at once, so nobody waits on them
    expect(older.observed).toBe(false);

    newer.next('b');
    newer.complete();
    await newerDone;
    older.next('a');
    older.error(new Error('late'));
    expect(applied).toEqual(['newer:b']);

    const failing = new Subject<string>();
    const failed = latest.run(failing, handlers('third'));
    failing.error(new Error('down'));
    await failed; // resolves: the failure goes to the handler, not to the caller
    expect(applied).toEqual(['newer:b', 'third:failed']);
  });

  it('drops the running request on cancel and when its injection context ends', async () => {
    const first = new Subject<string>();
    const cancelled = latest.run(first, handlers('first'));
    latest.cancel();
    await cancelled;
    expect(first.observed).toBe(false);

    const second = new Subject<string>();
    const ended = latest.run(second, handlers('second'));
    injector.destroy();
    await ended;
    second.next('late');
    expect(second.observed).toBe(false);
    expect(applied).toEqual([]);
  });
});
