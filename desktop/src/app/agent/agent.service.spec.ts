import { TestBed } from '@angular/core/testing';
import { ToastService } from '../../shared/toast/toast.service';
import { AgentService } from './agent.service';
import { BackendService } from '../../shared/api/backend.service';
import { AGENT_STATUS_EVENT, AgentStatus, SHELL_MARKER } from './shell.service';

type FetchFn = (url: string) => Promise<Response>;

const status = (over: Partial<AgentStatus>): AgentStatus => ({
  state: 'starting',
  origin: null,
  error: null,
  logPath: '/logs/agent.log',
  restarts: 0,
  ...over,
});

/** A page with a fake shell marker whose status answers come from `answer`. */
function installShell(answer: () => AgentStatus | Promise<AgentStatus> | null, onRestart = () => {}) {
  const invoke = vi.fn(async (command: string) => {
    if (command === 'restart_agent') {
      onRestart();
      return status({ state: 'starting' });
    }
    const reply = await answer();
    if (reply === null) {
      throw new Error('state not managed');
    }
    return reply;
  });
  (globalThis as Record<string, unknown>)[SHELL_MARKER] = { invoke };
  return invoke;
}

describe('AgentService', () => {
  let fetchMock: ReturnType<typeof vi.fn<FetchFn>>;
  let healthy: (url: string) => boolean;
  let info: () => Response;

  beforeEach(() => {
    vi.useFakeTimers();
    healthy = () => false;
    info = () => new Response(JSON.stringify({ notices: [] }), { status: 200 });
    fetchMock = vi.fn<FetchFn>(async (url: string) => {
      if (url.endsWith('/agent/info')) {
        return info();
      }
      if (healthy(url)) {
        return new Response('{"status":"UP"}', { status: 200 });
      }
      throw new TypeError('Failed to fetch');
    });
    vi.stubGlobal('fetch', fetchMock);
  });

  afterEach(() => {
    TestBed.resetTestingModule();
    delete (globalThis as Record<string, unknown>)[SHELL_MARKER];
    vi.unstubAllGlobals();
    vi.useRealTimers();
    localStorage.clear();
  });

  const start = () => {
    const agent = TestBed.inject(AgentService);
    return { agent, backend: TestBed.inject(BackendService), toasts: TestBed.inject(ToastService) };
  };
  const healthProbes = () => fetchMock.mock.calls.filter(([url]) => url.endsWith('/actuator/health'));

  describe('without a shell', () => {
    it('becomes ready after the first healthy probe of the default origin, without a toast', async () => {
      healthy = (url) => url === 'http://127.0.0.1:8090/actuator/health';
      const { agent, toasts } = start();
      expect(agent.state()).toBe('starting');
      expect(agent.managed).toBe(false);
      await vi.advanceTimersByTimeAsync(0);
      expect(agent.state()).toBe('ready');
      expect(agent.ready()).toBe(true);
      expect(toasts.toasts()).toEqual([]);
      expect(fetchMock).toHaveBeenCalledWith('http://127.0.0.1:8090/actuator/health', { cache: 'no-store' });
    });

    it('gives up after 30 s of silence, probing every 400 ms, and starts over on retry', async () => {
      const { agent } = start();
      await vi.advanceTimersByTimeAsync(29_000);
      expect(agent.state()).toBe('starting');
      await vi.advanceTimersByTimeAsync(1_500);
      expect(agent.state()).toBe('unavailable');
      expect(agent.failure()).toBeNull();
      expect(agent.logPath()).toBeNull();
      // One probe per pass: the first at once, then one every 400 ms up to 30 s.
      expect(healthProbes().length).toBe(76);
      const before = healthProbes().length;
      await vi.advanceTimersByTimeAsync(5_000);
      expect(healthProbes().length).toBe(before);

      healthy = () => true;
      const retried = agent.retry();
      expect(agent.state()).toBe('starting');
      await retried;
      expect(agent.state()).toBe('ready');
    });

    it('deletes the retired agent-address keys at start', () => {
      localStorage.setItem('nerio.backendUrl', 'http://example.invalid:1');
      localStorage.setItem('nerio.agentAddress', 'http://example.invalid:2');
      const { backend } = start();
      expect(localStorage.getItem('nerio.backendUrl')).toBeNull();
      expect(localStorage.getItem('nerio.agentAddress')).toBeNull();
      expect(backend.apiBase()).toBe('http://127.0.0.1:8090/api/v1');
    });
  });

  describe('inside the shell', () => {
    it('waits without probing or timing out while the shell reports no origin', async () => {
      installShell(() => status({ state: 'starting', origin: null }));
      const { agent } = start();
      await vi.advanceTimersByTimeAsync(120_000);
      expect(agent.state()).toBe('starting');
      expect(healthProbes()).toEqual([]);
      expect(agent.logPath()).toBe('/logs/agent.log');
    });

    it('at start takes the reported origin without trailing slashes and is ready on the shell\'s word, without a probe', async () => {
      installShell(() => status({ state: 'ready', origin: ' http://127.0.0.1:51234/ ' }));
      const { agent, backend } = start();
      await vi.advanceTimersByTimeAsync(0);
      expect(agent.state()).toBe('ready');
      expect(healthProbes()).toEqual([]);
      expect(backend.origin()).toBe('http://127.0.0.1:51234');
      expect(backend.apiBase()).toBe('http://127.0.0.1:51234/api/v1');
    });

    it.each([
      ['failed', 'Java was not found.', 'Java was not found.'],
      ['stopped', null, 'The agent stopped.'],
    ])('shows the failure screen when the shell reports %s', async (state, error, shown) => {
      installShell(() => status({ state, error, origin: 'http://127.0.0.1:8090' }));
      healthy = () => true;
      const { agent } = start();
      await vi.advanceTimersByTimeAsync(0);
      expect(agent.state()).toBe('unavailable');
      expect(agent.failure()).toBe(shown);
      expect(agent.logPath()).toBe('/logs/agent.log');
    });

    it.each([
      ['starting', 'http://127.0.0.1:9999', 3],
      ['restarting', 'http://127.0.0.1:9999', 3],
      ['starting', null, 0],
    ])('while the shell reports %s on %s, probes %i times in a second', async (state, origin, probes) => {
      installShell(() => status({ state, origin }));
      start();
      await vi.advanceTimersByTimeAsync(999);
      expect(healthProbes().length).toBe(probes);
    });

    it('is ready as soon as the shell says its agent changed, without waiting out the pause', async () => {
      let reported = status({ state: 'starting', origin: 'http://127.0.0.1:9999' });
      installShell(() => reported);
      const { agent } = start();
      await vi.advanceTimersByTimeAsync(100);
      expect(agent.state()).toBe('starting');

      reported = status({ state: 'ready', origin: 'http://127.0.0.1:9999' });
      healthy = () => true;
      window.dispatchEvent(new Event(AGENT_STATUS_EVENT));
      await vi.advanceTimersByTimeAsync(1);
      expect(agent.state()).toBe('ready');
    });

    it('skips the next pause when the shell spoke while the loop was asking it', async () => {
      let answer!: () => void;
      let held = true;
      installShell(() => {
        const reported = status({ state: held ? 'starting' : 'ready', origin: 'http://127.0.0.1:9999' });
        return held ? new Promise<AgentStatus>((resolve) => (answer = () => resolve(reported))) : reported;
      });
      const { agent } = start();
      await vi.advanceTimersByTimeAsync(0);
      // The agent became ready while the loop's first question was on its way; that answer still says "starting",
      // and the probe it leads to is refused.
      held = false;
      window.dispatchEvent(new Event(AGENT_STATUS_EVENT));
      answer();
      await vi.advanceTimersByTimeAsync(1);
      expect(agent.state()).toBe('ready');
      expect(healthProbes().length).toBe(1);
    });

    it('checks at once when the shell speaks while ready, and reconnects to a failed agent', async () => {
      let reported = status({ state: 'ready', origin: 'http://127.0.0.1:7000' });
      installShell(() => reported);
      healthy = () => true;
      const { agent } = start();
      await vi.advanceTimersByTimeAsync(0);
      expect(agent.state()).toBe('ready');

      reported = status({ state: 'restarting', origin: 'http://127.0.0.1:7000', error: 'crashed' });
      healthy = () => false;
      window.dispatchEvent(new Event(AGENT_STATUS_EVENT));
      await vi.advanceTimersByTimeAsync(1);
      expect(agent.state()).toBe('reconnecting');
    });

    it('applies the 30 s limit only to passes in which the shell gave no status', async () => {
      let answering = true;
      installShell(() => (answering ? status({ state: 'starting', origin: 'http://127.0.0.1:9999' }) : null));
      const { agent } = start();
      await vi.advanceTimersByTimeAsync(40_000);
      expect(agent.state()).toBe('starting');
      answering = false;
      await vi.advanceTimersByTimeAsync(400);
      expect(agent.state()).toBe('unavailable');
    });

    it('lets only the newest readiness loop act', async () => {
      let release!: (s: AgentStatus) => void;
      let calls = 0;
      installShell(() => {
        calls++;
        // The first loop's status call hangs until after the restart's loop has finished.
        return calls === 1 ? new Promise<AgentStatus>((resolve) => (release = resolve)) : status({ state: 'ready', origin: 'http://127.0.0.1:7000' });
      });
      healthy = (url) => url.startsWith('http://127.0.0.1:7000');
      const { agent, backend } = start();
      await agent.restart();
      expect(agent.state()).toBe('ready');
      release(status({ state: 'failed', error: 'stale', origin: 'http://127.0.0.1:1' }));
      await vi.advanceTimersByTimeAsync(0);
      expect(agent.state()).toBe('ready');
      expect(agent.failure()).toBeNull();
      expect(backend.origin()).toBe('http://127.0.0.1:7000');
    });

    it('restart calls restart_agent before waiting again', async () => {
      const order: string[] = [];
      let state = 'failed';
      const invoke = installShell(
        () => {
          order.push('status');
          return status({ state, error: 'boom', origin: 'http://127.0.0.1:7000' });
        },
        () => {
          order.push('restart');
          state = 'ready';
        },
      );
      healthy = () => true;
      const { agent } = start();
      await vi.advanceTimersByTimeAsync(0);
      expect(agent.state()).toBe('unavailable');
      await agent.restart();
      expect(order).toEqual(['status', 'restart', 'status']);
      expect(invoke).toHaveBeenCalledWith('restart_agent', {});
      expect(agent.state()).toBe('ready');
    });

    it('reconnects to a new port reported while ready, then says "Reconnected"', async () => {
      let origin = 'http://127.0.0.1:7000';
      installShell(() => status({ state: 'ready', origin }));
      healthy = (url) => url.startsWith(origin);
      const { agent, backend, toasts } = start();
      await vi.advanceTimersByTimeAsync(0);
      expect(agent.state()).toBe('ready');

      origin = 'http://127.0.0.1:7001';
      healthy = () => false;
      await vi.advanceTimersByTimeAsync(2_000);
      expect(agent.state()).toBe('reconnecting');
      expect(backend.origin()).toBe('http://127.0.0.1:7001');

      healthy = (url) => url.startsWith('http://127.0.0.1:7001');
      await vi.advanceTimersByTimeAsync(400);
      expect(agent.state()).toBe('ready');
      expect(toasts.toasts().map((t) => [t.kind, t.title, t.detail])).toEqual([['success', 'Reconnected', 'The local agent is back.']]);
    });

    it('does not reconnect when the reported origin differs only by a trailing slash', async () => {
      installShell(() => status({ state: 'ready', origin: 'http://127.0.0.1:7000/' }));
      healthy = () => true;
      const { agent } = start();
      await vi.advanceTimersByTimeAsync(10_000);
      expect(agent.state()).toBe('ready');
    });
  });

  describe('connection loss and notices', () => {
    it('probes once for many lost requests and reconnects when the agent is gone', async () => {
      healthy = () => true;
      const { agent } = start();
      await vi.advanceTimersByTimeAsync(0);
      healthy = () => false;
      const before = healthProbes().length;
      await Promise.all(Array.from({ length: 50 }, () => agent.connectionLost()));
      // One probe for the loss check, one for the first pass of the reconnection loop it starts.
      expect(healthProbes().length).toBe(before + 2);
      expect(agent.state()).toBe('reconnecting');
      expect(agent.ready()).toBe(true);
    });

    it('keeps "ready" and says so when the agent answers but a request was lost', async () => {
      healthy = () => true;
      const { agent, toasts } = start();
      await vi.advanceTimersByTimeAsync(0);
      await agent.connectionLost();
      expect(agent.state()).toBe('ready');
      expect(toasts.toasts().map((t) => [t.kind, t.title, t.detail])).toEqual([
        ['error', 'Request failed', 'The local agent is running, but this request could not reach it.'],
      ]);
    });

    it('shows the notices once per run as sticky toasts, and retries after a 404', async () => {
      healthy = () => true;
      info = () => new Response('missing', { status: 404 });
      const { agent, toasts } = start();
      await vi.advanceTimersByTimeAsync(0);
      expect(toasts.toasts()).toEqual([]);

      info = () =>
        new Response(JSON.stringify({ notices: [{ title: 'Heads up', message: 'Java 17 is old.' }, { title: 'Second', message: 'x' }] }));
      for (let i = 0; i < 2; i++) {
        healthy = () => false;
        await agent.connectionLost();
        healthy = () => true;
        await vi.advanceTimersByTimeAsync(400);
        expect(agent.state()).toBe('ready');
      }
      const notices = toasts.toasts().filter((t) => t.kind === 'info');
      expect(notices.map((t) => [t.title, t.detail])).toEqual([
        ['Heads up', 'Java 17 is old.'],
        ['Second', 'x'],
      ]);
      await vi.advanceTimersByTimeAsync(60_000);
      expect(toasts.toasts().filter((t) => t.kind === 'info').length).toBe(2);
    });
  });
});
