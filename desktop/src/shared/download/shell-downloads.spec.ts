import { TestBed } from '@angular/core/testing';
import { SHELL_MARKER } from '../shell/shell-bridge';
import { DOWNLOAD_EVENT } from './download-notices';
import { DOWNLOAD_PROGRESS_EVENT, ShellDownload, ShellDownloads, applyDownloadEvent } from './shell-downloads';

const URL_A = 'http://127.0.0.1:8090/api/v1/clusters/c1/topics/orders/messages/export?format=csv';

describe('applyDownloadEvent', () => {
  const running: ShellDownload = { id: 3, url: URL_A, received: 100, state: 'running', path: null, error: null };

  it('follows a download from its first report to its end, and ignores what is not about one', () => {
    const cases: [ShellDownload | undefined, string, unknown, Partial<ShellDownload> | undefined][] = [
      [undefined, DOWNLOAD_PROGRESS_EVENT, { id: 3, url: URL_A, received: 0 }, { id: 3, received: 0, state: 'running' }],
      [running, DOWNLOAD_PROGRESS_EVENT, { id: 3, url: URL_A, received: 4096 }, { received: 4096, state: 'running' }],
      // bytes never go back, and a malformed count changes nothing
      [running, DOWNLOAD_PROGRESS_EVENT, { id: 3, url: URL_A, received: 10 }, { received: 100 }],
      [running, DOWNLOAD_PROGRESS_EVENT, { id: 3, url: URL_A, received: '9000' }, { received: 100 }],
      [running, DOWNLOAD_EVENT, { id: 3, url: URL_A, path: '~/Downloads/orders.csv' }, { state: 'saved', path: '~/Downloads/orders.csv', received: 100 }],
      [running, DOWNLOAD_EVENT, { id: 3, url: URL_A, stopped: true }, { state: 'stopped', path: null }],
      [running, DOWNLOAD_EVENT, { id: 3, url: URL_A, error: 'Connection reset' }, { state: 'failed', error: 'Connection reset' }],
      // an ended download stays ended
      [{ ...running, state: 'stopped' }, DOWNLOAD_PROGRESS_EVENT, { id: 3, url: URL_A, received: 500 }, { state: 'stopped', received: 100 }],
      [{ ...running, state: 'stopped' }, DOWNLOAD_EVENT, { id: 3, url: URL_A, path: '~/x' }, { state: 'stopped', path: null }],
      // not a numbered download: an old shell's notice, or nothing
      [undefined, DOWNLOAD_EVENT, { path: '~/Downloads/x.txt' }, undefined],
      [undefined, DOWNLOAD_PROGRESS_EVENT, null, undefined],
      [undefined, DOWNLOAD_PROGRESS_EVENT, { id: '3', url: URL_A, received: 1 }, undefined],
    ];
    for (const [current, type, detail, expected] of cases) {
      const next = applyDownloadEvent(current, type, detail);
      if (expected === undefined) {
        expect(next, JSON.stringify(detail)).toBeUndefined();
      } else {
        expect(next, JSON.stringify(detail)).toMatchObject(expected);
      }
    }
  });
});

describe('ShellDownloads', () => {
  let invoke: ReturnType<typeof vi.fn>;
  let clicked: string[];

  beforeEach(() => {
    invoke = vi.fn(async (_command: string, args: { id: number }) => JSON.stringify({ cancelled: args.id === 8 }));
    (globalThis as Record<string, unknown>)[SHELL_MARKER] = { invoke };
    clicked = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push(this.href);
    });
  });

  afterEach(() => {
    TestBed.resetTestingModule();
    delete (globalThis as Record<string, unknown>)[SHELL_MARKER];
    vi.restoreAllMocks();
  });

  const dispatch = (type: string, detail: unknown) => window.dispatchEvent(new CustomEvent(type, { detail }));

  it('follows the download the shell starts next for the address, not an earlier one or another address', async () => {
    const downloads = TestBed.inject(ShellDownloads);
    expect(downloads.available).toBe(true);
    // An earlier export of the same query, still reporting.
    dispatch(DOWNLOAD_PROGRESS_EVENT, { id: 7, url: URL_A, received: 1 });

    const download = downloads.start(URL_A);
    expect(clicked).toEqual([URL_A]);
    expect(download()).toBeNull();
    dispatch(DOWNLOAD_PROGRESS_EVENT, { id: 7, url: URL_A, received: 2 });
    dispatch(DOWNLOAD_PROGRESS_EVENT, { id: 8, url: URL_A.replace('csv', 'ndjson'), received: 0 });
    expect(download()).toBeNull();

    // The web view spells the address its own way (here: a default port left out is the same address).
    dispatch(DOWNLOAD_PROGRESS_EVENT, { id: 9, url: 'HTTP://127.0.0.1:8090/api/v1/clusters/c1/topics/orders/messages/export?format=csv', received: 0 });
    expect(download()).toMatchObject({ id: 9, received: 0, state: 'running' });
    dispatch(DOWNLOAD_PROGRESS_EVENT, { id: 9, url: URL_A, received: 65536 });
    expect(download()?.received).toBe(65536);
    dispatch(DOWNLOAD_EVENT, { id: 9, url: URL_A, path: '~/Downloads/orders.csv' });
    expect(download()).toMatchObject({ state: 'saved', path: '~/Downloads/orders.csv', received: 65536 });
  });

  it('stops a download through the shell by its number', async () => {
    const downloads = TestBed.inject(ShellDownloads);
    expect(await downloads.cancel(8)).toBe(true);
    expect(await downloads.cancel(9)).toBe(false);
    expect(invoke.mock.calls).toEqual([
      ['cancel_download', { id: 8 }],
      ['cancel_download', { id: 9 }],
    ]);
  });
});
