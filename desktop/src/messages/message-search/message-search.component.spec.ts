import { HttpHeaderResponse } from '@angular/common/http';
import { HttpTestingController } from '@angular/common/http/testing';
import { ComponentFixture } from '@angular/core/testing';
import { DOWNLOAD_EVENT } from '../../shared/download/download-notices';
import { DOWNLOAD_PROGRESS_EVENT } from '../../shared/download/shell-downloads';
import { SHELL_MARKER } from '../../shared/shell/shell-bridge';
import { MessageBrowserComponent } from '../message-browser/message-browser.component';
import { FakeEventStream, record } from '../testing/fake-event-stream';
import { openMessageBrowser } from '../testing/message-browser-testing';

describe('MessageSearchComponent in the message browser', () => {
  let fixture: ComponentFixture<MessageBrowserComponent>;
  let http: HttpTestingController;
  let streams: FakeEventStream[];
  let host: HTMLElement;

  beforeEach(async () => {
    ({ fixture, http, streams, host } = await openMessageBrowser());
    http.expectOne(() => true).flush({ records: [record({ offset: 1 })], truncated: false });
    await settle();
    host.querySelector<HTMLButtonElement>('[role="tab"]:nth-child(2)')!.click();
    await settle();
  });

  afterEach(() => {
    vi.restoreAllMocks();
    http.verify();
  });

  async function settle(): Promise<void> {
    await new Promise((resolve) => setTimeout(resolve));
    await fixture.whenStable();
  }
  const click = (text: string) => [...host.querySelectorAll('button')].find((b) => b.textContent?.trim() === text)!.click();
  const runSearch = () => (host.querySelector('app-message-search button[type="submit"]') as HTMLButtonElement).click();
  const list = () => host.querySelector('.list-pane')!.textContent!;
  const filter = () => host.querySelector('input[aria-label="Filter"]') as HTMLInputElement;

  async function type(element: HTMLInputElement, text: string): Promise<void> {
    element.value = text;
    element.dispatchEvent(new Event('input'));
    await fixture.whenStable();
  }

  it('shows matches in the browse table as they arrive, never "No messages" while the scan runs, then what it searched', async () => {
    // The browse's record is not a match.
    expect(list()).toContain('Search this topic');
    await type(host.querySelector('#search-text') as HTMLInputElement, 'needle');
    runSearch();
    await settle();
    const stream = streams[0];
    expect(new URL(stream.url).searchParams.get('text')).toBe('needle');
    stream.open();
    stream.emit(JSON.stringify({ scanned: 5000, matched: 0, skipped: 0, recordsPerSecond: 120000, partitions: [{ partition: 0, position: 5000, start: 0, end: 10000 }] }), 'progress');
    await settle();
    expect(list()).toContain('Searching…');
    expect(list()).not.toMatch(/No messages|No match/);
    expect(host.querySelector('.figures')?.textContent?.replace(/\s+/g, ' ')).toContain('scanned 5,000 · matched 0 · 120,000 records/s');
    expect((host.querySelector('progress') as HTMLProgressElement).value).toBe(50);
    expect(host.querySelector('.row-position')).toBeNull();

    stream.emit(JSON.stringify(record({ partition: 2, offset: 77, key: 'k-77' })), 'match');
    await settle();
    expect([...host.querySelectorAll('.row-position')].map((e) => e.textContent?.trim())).toEqual(['2:77']);
    expect(host.querySelector('.record-count')?.textContent).toBe('1 match');
    expect(host.querySelector('.detail-pane')?.textContent).toContain('offset 77');

    click('Stop');
    await settle();
    expect(stream.closed).toBe(true);
    expect(host.querySelector('.figures')?.textContent).toContain('stopped');

    // A new search with nothing found says what it read.
    runSearch();
    await settle();
    streams[1].open();
    streams[1].emit(JSON.stringify({ scanned: 10000, matched: 0, partitions: [] }), 'progress');
    streams[1].emit(JSON.stringify({ reason: 'END_OF_RANGE' }), 'done');
    await settle();
    expect(list()).toContain('No match in 10,000 records of orders, earliest → now.');
    expect(list()).not.toContain('No messages');
  });

  it('puts a refused filter\'s sentence under the filter field, describes the field with it, and clears it on an edit', async () => {
    await type(filter(), 'vlue == 1');
    runSearch();
    await settle();
    expect(new URL(streams[0].url).searchParams.get('filter')).toBe('vlue == 1');
    streams[0].fail();
    const sentence = "The filter has an error at column 1: undeclared reference to 'vlue'.";
    http.expectOne(() => true).flush({ message: sentence, error: 'Bad filter' }, { status: 400, statusText: 'Bad Request' });
    await settle();
    await settle();
    expect(host.querySelector('#search-filter-error')?.textContent).toBe(sentence);
    expect(filter().getAttribute('aria-describedby')).toBe('search-filter-error');
    expect(host.querySelector('.row-error')).toBeNull();

    await type(filter(), 'value == 1');
    expect(host.querySelector('#search-filter-error')).toBeNull();
    expect(filter().hasAttribute('aria-describedby')).toBe(false);
  });

  it('exports the query as it stands once the agent accepts it, and shows a refusal instead of leaving the page', async () => {
    const saved: string[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      saved.push(this.href);
    });
    await type(filter(), 'vlue == 1');
    click('Export');
    const refused = http.expectOne(() => true);
    expect(new URL(refused.request.url).searchParams.get('filter')).toBe('vlue == 1');
    refused.flush({ message: 'The filter has an error at column 1: vlue.' }, { status: 400, statusText: 'Bad Request' });
    await settle();
    expect(host.querySelector('#search-filter-error')?.textContent).toBe('The filter has an error at column 1: vlue.');
    expect(saved).toEqual([]);

    await type(filter(), 'value == 1');
    (host.querySelector('#search-export-format') as HTMLSelectElement).value = 'csv';
    host.querySelector('#search-export-format')!.dispatchEvent(new Event('change'));
    click('Export');
    const accepted = http.expectOne(() => true);
    // The check ends with the answer's head: the file itself is read by the download.
    accepted.event(new HttpHeaderResponse({ status: 200, url: accepted.request.url }));
    await settle();
    expect(accepted.cancelled).toBe(true);
    expect(saved).toHaveLength(1);
    const url = new URL(saved[0]);
    expect(url.pathname).toBe('/api/v1/clusters/c1/topics/orders/messages/export');
    expect(Object.fromEntries(url.searchParams)).toEqual({ direction: 'FORWARD', filter: 'value == 1', format: 'csv' });
    expect(host.textContent).toContain('CSV export of this search started');
    expect(host.querySelector('#search-filter-error')).toBeNull();
  });
});

describe('MessageSearchComponent inside the desktop shell', () => {
  let fixture: ComponentFixture<MessageBrowserComponent>;
  let http: HttpTestingController;
  let host: HTMLElement;
  let invoke: ReturnType<typeof vi.fn>;
  let clicked: string[];

  beforeEach(async () => {
    invoke = vi.fn(async () => JSON.stringify({ cancelled: true }));
    (globalThis as Record<string, unknown>)[SHELL_MARKER] = { invoke };
    clicked = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push(this.href);
    });
    ({ fixture, http, host } = await openMessageBrowser());
    http.expectOne(() => true).flush({ records: [], truncated: false });
    await settle();
    host.querySelector<HTMLButtonElement>('[role="tab"]:nth-child(2)')!.click();
    await settle();
  });

  afterEach(() => {
    delete (globalThis as Record<string, unknown>)[SHELL_MARKER];
    vi.restoreAllMocks();
    http.verify();
  });

  async function settle(): Promise<void> {
    await new Promise((resolve) => setTimeout(resolve));
    await fixture.whenStable();
  }
  const buttons = () => [...host.querySelectorAll('app-message-search .export button')].map((b) => b.textContent?.trim());
  const note = () => host.querySelector('.export-note')?.textContent?.trim();
  const shell = (type: string, detail: object) => window.dispatchEvent(new CustomEvent(type, { detail }));

  async function startExport(): Promise<string> {
    [...host.querySelectorAll('button')].find((b) => b.textContent?.trim() === 'Export')!.click();
    const check = http.expectOne(() => true);
    check.event(new HttpHeaderResponse({ status: 200, url: check.request.url }));
    await settle();
    expect(clicked).toHaveLength(1);
    return clicked[0];
  }

  it('shows the bytes the shell has written, then where the file went', async () => {
    const url = await startExport();
    expect(note()).toBe('NDJSON export starting…');
    shell(DOWNLOAD_PROGRESS_EVENT, { id: 4, url, received: 0 });
    shell(DOWNLOAD_PROGRESS_EVENT, { id: 4, url, received: 3 * 1024 * 1024 });
    await settle();
    expect(note()).toBe('NDJSON export: 3.0 MiB written to Downloads so far.');
    expect(buttons()).toEqual(['Stop export']);

    shell(DOWNLOAD_EVENT, { id: 4, url, path: '~/Downloads/orders.ndjson' });
    await settle();
    expect(note()).toBe('NDJSON export saved to ~/Downloads/orders.ndjson (3.0 MiB).');
    expect(buttons()).toEqual(['Export']);
    expect(invoke).not.toHaveBeenCalled();
  });

  it('stops the running export through the shell by its number', async () => {
    const url = await startExport();
    shell(DOWNLOAD_PROGRESS_EVENT, { id: 11, url, received: 2048 });
    await settle();
    [...host.querySelectorAll('button')].find((b) => b.textContent?.trim() === 'Stop export')!.click();
    await settle();
    expect(invoke).toHaveBeenCalledWith('cancel_download', { id: 11 });

    shell(DOWNLOAD_EVENT, { id: 11, url, stopped: true });
    await settle();
    expect(note()).toBe('NDJSON export stopped after 2.0 KiB; the partial file was removed.');
    expect(buttons()).toEqual(['Export']);
    // The search itself was never touched.
    expect(host.querySelector('.figures')).toBeNull();
  });
});
