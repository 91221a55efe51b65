import { signal } from '@angular/core';
import { Observable, firstValueFrom, isObservable } from 'rxjs';
import { errorMessage } from '../api/error-body';

/**
 * The one write a dialog sends: busy while it runs, so the main button cannot send it twice, and the
 * inline error when it fails. After a success it stays busy, since the dialog is closing.
 */
export class DialogSend {
  private readonly running = signal(false);
  private readonly failure = signal<string | null>(null);

  readonly busy = this.running.asReadonly();
  /** The agent's message for the last failed send, or the dialog's own sentence for a problem it found. */
  readonly error = this.failure.asReadonly();

  /** Shows a problem found before sending. */
  fail(message: string): void {
    this.failure.set(message);
  }

  /**
   * Sends unless a send is running, and hands the answer to `done`. A failure shows the agent's message, or
   * `fallback` when the answer has none, and frees the button for another try.
   */
  async run<T>(send: () => Observable<T> | Promise<T>, fallback: string, done: (answer: T) => void | Promise<void>): Promise<void> {
    if (this.running()) {
      return;
    }
    this.running.set(true);
    this.failure.set(null);
    let answer: T;
    try {
      const pending = send();
      answer = await (isObservable(pending) ? firstValueFrom(pending) : pending);
    } catch (failure) {
      this.failure.set(errorMessage(failure, fallback));
      this.running.set(false);
      return;
    }
    await done(answer);
  }
}
