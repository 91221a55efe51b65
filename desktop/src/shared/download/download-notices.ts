import { DOCUMENT, Injectable, inject } from '@angular/core';
import { ToastService } from '../toast/toast.service';

/** The page event the desktop shell dispatches when a download has ended (its downloads.hpp). */
export const DOWNLOAD_EVENT = 'nerio-download';

/** What the shell says of an ended download: where the file went, or why it was not saved. */
export interface DownloadNotice {
  path?: string;
  error?: string;
}

/**
 * Tells the user where a download went, from the shell's word: "Saved to ~/Downloads/…". In a plain browser
 * nothing is dispatched, and the browser shows its own download bar.
 */
@Injectable({ providedIn: 'root' })
export class DownloadNotices {
  private readonly toasts = inject(ToastService);

  constructor() {
    inject(DOCUMENT).defaultView?.addEventListener(DOWNLOAD_EVENT, (event) => this.tell((event as CustomEvent<DownloadNotice>).detail));
  }

  private tell(notice: DownloadNotice | null): void {
    if (typeof notice?.path === 'string') {
      this.toasts.success('Download saved', `Saved to ${notice.path}`);
    } else if (typeof notice?.error === 'string') {
      this.toasts.error('Download failed', notice.error);
    }
  }
}
