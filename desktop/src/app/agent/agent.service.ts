import { DestroyRef, Injectable, computed, inject, signal } from '@angular/core';
import { ToastService } from '../../shared/toast/toast.service';
import { BackendService, normaliseOrigin } from '../../shared/api/backend.service';
import { ShellService } from './shell.service';

export type ConnectionState = 'starting' | 'ready' | 'reconnecting' | 'unavailable';
type LoopMode = 'starting' | 'reconnecting';

export interface AgentStatusNotice {
  title: string;
  message: string;
}

/**
 * The pause between readiness checks. Inside the shell it is only the fallback: the shell's status event ends
 * the pause the moment its agent is ready, so the console does not poll while the agent's JVM needs the CPU.
 */
export const READINESS_PAUSE_MS = 400;
export const READINESS_GIVE_UP_MS = 30_000;
export const SHELL_WATCH_MS = 2000;

/** The connection to the local agent: start-up, readiness, loss, reconnection, failure and restart. */
@Injectable({ providedIn: 'root' })
export class AgentService {
  private readonly backend = inject(BackendService);
  private readonly shell = inject(ShellService);
  private readonly toasts = inject(ToastService);

  private readonly stateCell = signal<ConnectionState>('starting');
  private readonly failureCell = signal<string | null>(null);
  private readonly logPathCell = signal<string | null>(null);
  /** Number of the newest readiness loop; an older loop stops when it sees a newer one. */
  private ticket = 0;
  private noticesShown = false;
  private checkingLoss = false;
  /** Ends the readiness loop's current pause; set while it pauses. */
  private endPause: (() => void) | null = null;
  /** The shell spoke while the loop was between pauses: its next pause is skipped. */
  private nudged = false;

  readonly state = this.stateCell.asReadonly();
  readonly failure = this.failureCell.asReadonly();
  readonly logPath = this.logPathCell.asReadonly();
  readonly managed = this.shell.available;
  readonly ready = computed(() => this.stateCell() === 'ready' || this.stateCell() === 'reconnecting');

  constructor() {
    if (this.managed) {
      const watch = setInterval(() => void this.checkShell(), SHELL_WATCH_MS);
      const stopListening = this.shell.onStatusChange(() => this.shellSpoke());
      inject(DestroyRef).onDestroy(() => {
        clearInterval(watch);
        stopListening();
      });
    }
    void this.wait();
  }

  /** Starts over: the failure screen's "Try again". */
  retry(): Promise<void> {
    return this.wait();
  }

  /** Asks the shell to restart the agent, then waits for it: the failure screen's "Restart agent". */
  async restart(): Promise<void> {
    this.stateCell.set('starting');
    this.failureCell.set(null);
    if (this.managed) {
      await this.shell.restart();
    }
    await this.follow('starting');
  }

  /** A request got no response at all: find out whether the agent or only that request is lost. */
  async connectionLost(): Promise<void> {
    if (this.stateCell() !== 'ready' || this.checkingLoss) {
      return;
    }
    this.checkingLoss = true;
    try {
      const healthy = await this.probe();
      if (healthy) {
        this.toasts.error('Request failed', 'The local agent is running, but this request could not reach it.');
      } else if (this.stateCell() === 'ready') {
        this.stateCell.set('reconnecting');
        void this.follow('reconnecting');
      }
    } finally {
      this.checkingLoss = false;
    }
  }

  private wait(): Promise<void> {
    this.stateCell.set('starting');
    this.failureCell.set(null);
    return this.follow('starting');
  }

  /** The readiness loop. Only the loop holding the newest ticket may change state after a wait. */
  private async follow(mode: LoopMode): Promise<void> {
    const ticket = ++this.ticket;
    const started = Date.now();
    for (;;) {
      this.nudged = false;
      let gotStatus = false;
      let mayProbe = true;
      let shellReady = false;
      if (this.managed) {
        const status = await this.shell.status();
        if (ticket !== this.ticket) {
          return;
        }
        if (status) {
          gotStatus = true;
          this.logPathCell.set(status.logPath ?? null);
          this.backend.setShellOrigin(status.origin);
          if (status.state === 'failed' || status.state === 'stopped') {
            this.failureCell.set(status.error ?? 'The agent stopped.');
            this.stateCell.set('unavailable');
            return;
          }
          // Without an address the agent is not listening yet; probing the default would mislead.
          mayProbe = normaliseOrigin(status.origin) !== null;
          shellReady = mayProbe && status.state === 'ready';
        }
      }
      // At start the shell's "ready" (it saw the agent's port open) is taken as it is: on a cold agent a probe
      // before the first view's own reads costs a round trip, and a read that gets no answer is retried. The
      // probes before it are refused at once and ready the page's network stack for those reads. Reconnecting
      // still probes the agent itself.
      const ready = (shellReady && mode === 'starting') || (mayProbe && (await this.probe()));
      if (ready && ticket === this.ticket) {
        this.failureCell.set(null);
        this.stateCell.set('ready');
        if (mode === 'reconnecting') {
          this.toasts.success('Reconnected', 'The local agent is back.');
        }
        void this.showNotices();
        return;
      }
      if (ticket !== this.ticket) {
        return;
      }
      // The console's own limit applies only while nobody reports on the agent.
      if (!gotStatus && Date.now() - started >= READINESS_GIVE_UP_MS) {
        this.stateCell.set('unavailable');
        return;
      }
      await this.pause();
    }
  }

  /** A pause of the readiness loop, ended early when the shell says its agent's status changed. */
  private pause(): Promise<void> {
    if (this.nudged) {
      this.nudged = false;
      return Promise.resolve();
    }
    return new Promise<void>((resolve) => {
      const end = () => {
        clearTimeout(timer);
        if (this.endPause === end) {
          this.endPause = null;
        }
        resolve();
      };
      const timer = setTimeout(end, READINESS_PAUSE_MS);
      this.endPause = end;
    });
  }

  private shellSpoke(): void {
    if (this.endPause) {
      this.endPause();
    } else if (this.stateCell() === 'ready') {
      void this.checkShell();
    } else {
      this.nudged = true;
    }
  }

  /** While ready, follows the shell's report: another state or another origin means reconnect. */
  private async checkShell(): Promise<void> {
    if (this.stateCell() !== 'ready' || this.checkingLoss) {
      return;
    }
    const status = await this.shell.status();
    if (!status || this.stateCell() !== 'ready') {
      return;
    }
    const reported = normaliseOrigin(status.origin);
    if (status.state !== 'ready' || (reported !== null && reported !== this.backend.origin())) {
      this.stateCell.set('reconnecting');
      void this.follow('reconnecting');
    }
  }

  private async probe(): Promise<boolean> {
    try {
      const response = await fetch(this.backend.healthUrl(), { cache: 'no-store' });
      return response.ok;
    } catch {
      return false;
    }
  }

  /** Shows the agent's notices once per run, as sticky toasts. */
  private async showNotices(): Promise<void> {
    if (this.noticesShown) {
      return;
    }
    try {
      const response = await fetch(`${this.backend.apiBase()}/agent/info`, { cache: 'no-store' });
      if (!response.ok) {
        return;
      }
      const body = (await response.json()) as { notices?: unknown } | null;
      this.noticesShown = true;
      const notices = Array.isArray(body?.notices) ? (body.notices as AgentStatusNotice[]) : [];
      for (const notice of notices) {
        this.toasts.sticky(String(notice?.title ?? ''), notice?.message == null ? undefined : String(notice.message));
      }
    } catch {
      // A later transition to "ready" tries again.
    }
  }
}
