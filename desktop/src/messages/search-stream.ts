import { EventStream } from './live-tail';
import { LiveTailHandle, MessageRecord, SearchEnd, SearchListener, SearchProgress } from './message.model';

/** The sentence for a stream that broke after it had opened. */
export const SEARCH_DISCONNECTED = 'The search lost its connection to the agent.';
/** The sentence for a refusal that came without one of its own. */
export const SEARCH_REFUSED = 'The agent refused the search.';

const END_REASONS: readonly SearchEnd[] = ['LIMIT', 'END_OF_RANGE', 'MAX_SCANNED', 'CANCELLED'];

/**
 * Hands a search stream's events to `listener` until the search ends, then closes the stream: the browser's
 * client would otherwise reconnect and start the scan again. An agent's `error` event carries its sentence; a
 * stream that fails before it opened was refused, and `explainRefusal` fetches the agent's sentence for it
 * (an event stream client cannot read a refused answer's body).
 */
export function followSearch(stream: EventStream, listener: SearchListener, explainRefusal: () => Promise<string>): LiveTailHandle {
  let stopped = false;
  let opened = false;

  const data = (event: Event): unknown => {
    const text = (event as MessageEvent<unknown>).data;
    if (typeof text !== 'string') return undefined;
    try {
      return JSON.parse(text);
    } catch {
      return text;
    }
  };

  const onOpen = () => {
    opened = true;
  };

  const onMatch = (event: Event) => {
    const record = data(event);
    if (!stopped && typeof record === 'object' && record !== null) listener.match(record as MessageRecord);
  };

  const onProgress = (event: Event) => {
    const progress = data(event);
    if (!stopped && typeof progress === 'object' && progress !== null) listener.progress(readProgress(progress as Record<string, unknown>));
  };

  const onDone = (event: Event) => {
    if (stopped) return;
    const body = data(event);
    const reason = typeof body === 'string' ? body : (body as { reason?: unknown } | undefined)?.reason;
    stop();
    listener.done(END_REASONS.includes(reason as SearchEnd) ? (reason as SearchEnd) : 'END_OF_RANGE');
  };

  // Both the agent's `error` event (a message with data) and the client's own failure (a bare event) come here.
  const onError = (event: Event) => {
    if (stopped) return;
    if (event instanceof MessageEvent && typeof event.data === 'string') {
      const body = data(event);
      const message = typeof body === 'string' ? body : (body as { message?: unknown } | undefined)?.message;
      stop();
      listener.failed(typeof message === 'string' && message !== '' ? message : SEARCH_DISCONNECTED, false);
      return;
    }
    const refused = !opened;
    stop();
    if (!refused) {
      listener.failed(SEARCH_DISCONNECTED, false);
      return;
    }
    void explainRefusal().then((message) => {
      if (!cancelled) listener.failed(message, true);
    });
  };

  let cancelled = false;
  const types: [string, EventListener][] = [
    ['open', onOpen],
    ['match', onMatch],
    ['progress', onProgress],
    ['done', onDone],
    ['error', onError],
  ];

  function stop(): void {
    if (stopped) return;
    stopped = true;
    for (const [type, handler] of types) stream.removeEventListener(type, handler);
    stream.close();
  }

  for (const [type, handler] of types) stream.addEventListener(type, handler);
  return {
    stop(): void {
      cancelled = true;
      stop();
    },
  };
}

const count = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

/** A progress event as the console uses it; a missing figure counts as 0. */
function readProgress(body: Record<string, unknown>): SearchProgress {
  const partitions = Array.isArray(body['partitions']) ? (body['partitions'] as Record<string, unknown>[]) : [];
  return {
    scanned: count(body['scanned']),
    matched: count(body['matched']),
    skipped: count(body['skipped']),
    recordsPerSecond: count(body['recordsPerSecond']),
    partitions: partitions.map((p) => ({ partition: count(p['partition']), position: count(p['position']), start: count(p['start']), end: count(p['end']) })),
  };
}
