import { DOCUMENT, Injectable, Signal, computed, inject, signal } from '@angular/core';
import { callShell, findShellBridge } from '../shell/shell-bridge';
import { downloadFrom } from './download-from';
import { DOWNLOAD_EVENT } from './download-notices';

/** The page event with a running download's bytes written so far (the shell's downloads.hpp). */
export const DOWNLOAD_PROGRESS_EVENT = 'nerio-download-progress';
/** The shell's command that stops a running download by its number. */
export const CANCEL_DOWNLOAD_COMMAND = 'cancel_download';

export type ShellDownloadState = 'running' | 'saved' | 'failed' | 'stopped';

/** One download as the shell reports it: its number, address, bytes written and how it ended. */
export interface ShellDownload {
  id: number;
  url: string;
  received: number;
  state: ShellDownloadState;
  /** Where the file went ("~/Downloads/…"), once saved. */
  path: string | null;
  error: string | null;
}

/** The download after one of the shell's events about it, or the same one when the event is not about a download. */
export function applyDownloadEvent(current: ShellDownload | undefined, type: string, detail: unknown): ShellDownload | undefined {
  if (typeof detail !== 'object' || detail === null) return current;
  const { id, url, received, path, error, stopped } = detail as Record<string, unknown>;
  if (typeof id !== 'number' || typeof url !== 'string') return current;
  const base: ShellDownload = current ?? { id, url, received: 0, state: 'running', path: null, error: null };
  // An event that arrives after the end (none should) never revives the download.
  if (base.state !== 'running') return base;
  if (type === DOWNLOAD_PROGRESS_EVENT) {
    return typeof received === 'number' && received >= base.received ? { ...base, received } : base;
  }
  if (type !== DOWNLOAD_EVENT) return base;
  if (typeof path === 'string') return { ...base, state: 'saved', path };
  if (stopped === true) return { ...base, state: 'stopped' };
  if (typeof error === 'string') return { ...base, state: 'failed', error };
  return base;
}

/** The address as the shell reports it, so the page's own spelling and the web view's compare equal. */
function normalized(url: string): string {
  try {
    return new URL(url, document.baseURI).href;
  } catch {
    return url;
  }
}

/**
 * Downloads that the desktop shell writes to disk itself, as they stream, with their progress and Stop. In a
 * plain browser `available` is false and the browser's own download path is the one to use.
 */
@Injectable({ providedIn: 'root' })
export class ShellDownloads {
  private readonly bridge = findShellBridge();
  private readonly downloads = signal<ReadonlyMap<number, ShellDownload>>(new Map());

  readonly available = this.bridge !== null;

  constructor() {
    const view = inject(DOCUMENT).defaultView;
    for (const type of [DOWNLOAD_PROGRESS_EVENT, DOWNLOAD_EVENT]) {
      view?.addEventListener(type, (event) => this.apply(type, (event as CustomEvent<unknown>).detail));
    }
  }

  /**
   * Saves what the address answers through the shell's download path. The answer is the download the shell
   * starts for that address next, as it reports it; null until the shell has numbered it.
   */
  start(url: string): Signal<ShellDownload | null> {
    const target = normalized(url);
    const after = Math.max(0, ...this.downloads().keys());
    const download = computed(() => {
      let newest: ShellDownload | null = null;
      for (const candidate of this.downloads().values()) {
        if (candidate.id > after && candidate.url === target && (!newest || candidate.id > newest.id)) newest = candidate;
      }
      return newest;
    });
    downloadFrom(url);
    return download;
  }

  /** Asks the shell to stop the download; its end then reads "stopped". False when it had ended already. */
  async cancel(id: number): Promise<boolean> {
    const answer = await callShell(this.bridge, CANCEL_DOWNLOAD_COMMAND, { id });
    return (answer as { cancelled?: unknown } | null)?.cancelled === true;
  }

  private apply(type: string, detail: unknown): void {
    const id = (detail as { id?: unknown } | null)?.id;
    if (typeof id !== 'number') return;
    const current = this.downloads().get(id);
    const next = applyDownloadEvent(current, type, detail);
    if (next && next !== current) {
      this.downloads.update((all) => new Map(all).set(id, current ? next : { ...next, url: normalized(next.url) }));
    }
  }
}
