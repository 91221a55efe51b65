import { Injectable, signal } from '@angular/core';

export type ToastKind = 'success' | 'error' | 'info';

export interface Toast {
  id: number;
  kind: ToastKind;
  title: string;
  detail?: string;
}

const SHORT_MS = 4500;
const ERROR_MS = 7000;

@Injectable({ providedIn: 'root' })
export class ToastService {
  private seq = 0;
  private readonly list = signal<readonly Toast[]>([]);

  /** Toasts on screen, oldest first. */
  readonly toasts = this.list.asReadonly();

  success(title: string, detail?: string): void {
    this.push('success', title, detail, SHORT_MS);
  }

  error(title: string, detail?: string): void {
    this.push('error', title, detail, ERROR_MS);
  }

  info(title: string, detail?: string): void {
    this.push('info', title, detail, SHORT_MS);
  }

  /** An info toast that stays until the user dismisses it. */
  sticky(title: string, detail?: string): void {
    this.push('info', title, detail, 0);
  }

  push(kind: ToastKind, title: string, detail?: string, durationMs = SHORT_MS): void {
    const id = ++this.seq;
    this.list.update((list) => [...list, { id, kind, title, detail }]);
    if (durationMs > 0) {
      setTimeout(() => this.dismiss(id), durationMs);
    }
  }

  dismiss(id: number): void {
    this.list.update((list) => (list.some((t) => t.id === id) ? list.filter((t) => t.id !== id) : list));
  }
}
