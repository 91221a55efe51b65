import { DIALOG_DATA, DialogRef } from '@angular/cdk/dialog';
import { provideHttpClient } from '@angular/common/http';
import { provideHttpClientTesting } from '@angular/common/http/testing';
import { TestBed } from '@angular/core/testing';
import { OPEN_XHR } from '../../shared/api/upload';
import { ToastService } from '../../shared/toast/toast.service';
import { ImportFileDialogComponent } from './import-file-dialog.component';

const IMPORT = 'http://127.0.0.1:8090/api/v1/clusters/c1/topics/orders/messages/import';

/** The request an upload goes through, driven by the test as a browser would. */
class FakeXhr {
  method = '';
  url = '';
  headers: Record<string, string> = {};
  body: unknown = undefined;
  aborted = false;
  status = 0;
  statusText = '';
  responseText = '';
  upload: { onprogress: ((event: ProgressEvent) => void) | null } = { onprogress: null };
  onload: (() => void) | null = null;
  onerror: (() => void) | null = null;
  onabort: (() => void) | null = null;
  open(method: string, url: string) {
    [this.method, this.url] = [method, url];
  }
  setRequestHeader(name: string, value: string) {
    this.headers[name] = value;
  }
  send(body: unknown) {
    this.body = body;
  }
  abort() {
    this.aborted = true;
    this.onabort?.();
  }
  progress(loaded: number, total: number) {
    this.upload.onprogress?.({ loaded, total, lengthComputable: true } as ProgressEvent);
  }
  answer(status: number, body: object) {
    [this.status, this.responseText] = [status, JSON.stringify(body)];
    this.onload?.();
  }
}

describe('ImportFileDialogComponent', () => {
  let opened: FakeXhr[];
  let root: HTMLElement;
  let fixture: ReturnType<typeof TestBed.createComponent<ImportFileDialogComponent>>;

  beforeEach(() => {
    opened = [];
    TestBed.configureTestingModule({
      providers: [
        provideHttpClient(),
        provideHttpClientTesting(),
        { provide: DialogRef, useValue: { close: vi.fn() } },
        { provide: DIALOG_DATA, useValue: { clusterId: 'c1', topicName: 'orders' } },
        { provide: OPEN_XHR, useValue: () => opened[opened.push(new FakeXhr()) - 1] as unknown as XMLHttpRequest },
      ],
    });
    fixture = TestBed.createComponent(ImportFileDialogComponent);
    fixture.detectChanges();
    root = fixture.nativeElement;
  });
  afterEach(() => TestBed.resetTestingModule());

  const FILE = new File(['{"value":"a"}\n{"value":"b"}\nnot json\n'], 'records.ndjson');
  const text = (selector: string) => root.querySelector(selector)?.textContent?.replace(/\s+/g, ' ').trim() ?? null;
  const button = (caption: string) => [...root.querySelectorAll('button')].find((b) => b.textContent?.trim() === caption);
  const toasts = () => TestBed.inject(ToastService).toasts().map((t) => [t.kind, t.title, t.detail]);
  const settle = async () => {
    await new Promise((resolve) => setTimeout(resolve));
    await fixture.whenStable();
    fixture.detectChanges();
  };
  function choose(file: File) {
    const input = root.querySelector('input[type=file]') as HTMLInputElement;
    Object.defineProperty(input, 'files', { value: [file], configurable: true });
    input.dispatchEvent(new Event('change'));
    fixture.detectChanges();
  }
  async function submit() {
    root.querySelector('form')!.dispatchEvent(new Event('submit'));
    fixture.detectChanges();
    await fixture.whenStable();
  }

  it.each<[string, string[], string]>([
    ['NDJSON lines, the producer choosing partitions', [], IMPORT],
    ['with partitions kept', ['keepPartition'], `${IMPORT}?keepPartition=true`],
    ['as plain values, which name no partition to keep', ['keepPartition', 'values'], `${IMPORT}?lines=values`],
  ])('uploads the file itself as the body: %s', async (_case, checked, url) => {
    choose(FILE);
    for (const name of checked) {
      (root.querySelector(`[formcontrolname=${name}]`) as HTMLInputElement).click();
      fixture.detectChanges();
    }
    const keep = root.querySelector('[formcontrolname=keepPartition]') as HTMLInputElement;
    expect(keep.disabled).toBe(checked.includes('values'));
    await submit();
    expect(opened).toHaveLength(1);
    expect([opened[0].method, opened[0].url, opened[0].headers['Content-Type'], opened[0].body]).toEqual(['POST', url, 'application/x-ndjson', FILE]);
  });

  it('shows the bytes sent, then the counts and each failed line with its sentence', async () => {
    choose(FILE);
    await submit();
    fixture.detectChanges();
    expect(button('Importing…')?.disabled).toBe(true);
    opened[0].progress(1536, 4096);
    fixture.detectChanges();
    expect(text('.upload-figures')).toBe('1.5 KiB of 4.0 KiB');
    opened[0].progress(4096, 4096);
    fixture.detectChanges();
    expect(text('.upload-figures')).toBe('4.0 KiB of 4.0 KiB · waiting for the last records to be written…');

    opened[0].answer(200, { written: 1234, failed: 2, failures: [{ line: 3, message: 'Line 3 is not JSON.' }, { line: 70, message: 'Partition 9 does not exist.' }] });
    await settle();
    expect(text('.result')).toBe('1,234 records written · 2 lines failed');
    expect([...root.querySelectorAll('.failures tbody tr')].map((row) => [...row.children].map((cell) => cell.textContent?.trim()).join(' '))).toEqual([
      '3 Line 3 is not JSON.',
      '70 Partition 9 does not exist.',
    ]);
    expect(toasts()).toEqual([['error', 'Import ended with failures', '1,234 records written to orders; 2 lines failed']]);
    expect(button('Import')?.disabled).toBe(false);
  });

  it('stops the upload with Stop, and says what was written stays', async () => {
    choose(FILE);
    await submit();
    opened[0].progress(10, 40);
    fixture.detectChanges();
    button('Stop')!.click();
    await settle();
    expect(opened[0].aborted).toBe(true);
    expect(text('.upload-figures')).toBe('10 B of 40 B · stopped; the records acknowledged before Stop are written');
    expect([button('Stop'), text('.result'), toasts()]).toEqual([undefined, null, []]);
  });

  it.each<[string, (xhr: FakeXhr) => void, string]>([
    ['the agent’s sentence for a refusal', (xhr) => xhr.answer(413, { message: 'Line 12 is longer than 1 MiB.', error: 'line_too_long' }), 'Line 12 is longer than 1 MiB.'],
    ['its own sentence when no answer came', (xhr) => xhr.onerror?.(), 'Could not import the file.'],
  ])('shows %s', async (_case, fail, sentence) => {
    choose(FILE);
    await submit();
    fail(opened[0]);
    await settle();
    expect(text('.field-error[role=alert]')).toBe(sentence);
  });

  it('asks for a file before sending anything', async () => {
    await submit();
    fixture.detectChanges();
    expect([text('.field-error[role=alert]'), opened.length]).toEqual(['Choose a file to import.', 0]);
  });
});
