import { Injectable, computed, signal } from '@angular/core';

export const DEFAULT_ORIGIN = 'http://127.0.0.1:8090';
/** Keys of an agent address the user could once set; removed at start, never read. */
const RETIRED_KEYS = ['nerio.backendUrl', 'nerio.agentAddress'] as const;

/** Where the agent is. Services build their URLs from this at the moment of each call. */
@Injectable({ providedIn: 'root' })
export class BackendService {
  private readonly shell = signal<string | null>(null);

  readonly shellOrigin = this.shell.asReadonly();
  readonly origin = computed(() => this.shell() ?? DEFAULT_ORIGIN);

  constructor() {
    for (const key of RETIRED_KEYS) {
      try {
        localStorage.removeItem(key);
      } catch {
        // Nothing to clean up when storage is unavailable.
      }
    }
  }

  apiBase(): string {
    return `${this.origin()}/api/v1`;
  }

  healthUrl(): string {
    return `${this.origin()}/actuator/health`;
  }

  setShellOrigin(origin: string | null | undefined): void {
    this.shell.set(normaliseOrigin(origin));
  }
}

/** Trims white space and every trailing "/"; empty becomes null. */
export function normaliseOrigin(origin: string | null | undefined): string | null {
  if (origin == null) {
    return null;
  }
  const trimmed = origin.trim().replace(/\/+$/, '');
  return trimmed === '' ? null : trimmed;
}
