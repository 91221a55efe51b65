import { TestBed } from '@angular/core/testing';
import { ToastService } from '../toast/toast.service';
import { DOWNLOAD_EVENT, DownloadNotices } from './download-notices';

describe('DownloadNotices', () => {
  afterEach(() => TestBed.resetTestingModule());

  it('says where the shell saved a download, or why it failed, and ignores anything else', () => {
    TestBed.inject(DownloadNotices);
    const dispatch = (detail: unknown) => window.dispatchEvent(new CustomEvent(DOWNLOAD_EVENT, { detail }));
    dispatch({ path: '~/Downloads/orders-p3-o1500 (1).txt' });
    dispatch({ error: 'No space left on device' });
    dispatch(null);
    dispatch({ path: 42 });
    window.dispatchEvent(new CustomEvent('other', { detail: { path: '/x' } }));
    expect(TestBed.inject(ToastService).toasts().map((t) => [t.kind, t.title, t.detail])).toEqual([
      ['success', 'Download saved', 'Saved to ~/Downloads/orders-p3-o1500 (1).txt'],
      ['error', 'Download failed', 'No space left on device'],
    ]);
  });
});
