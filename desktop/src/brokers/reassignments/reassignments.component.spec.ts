import { HttpTestingController } from '@angular/common/http/testing';
import { TestBed } from '@angular/core/testing';
import { CLUSTER_API, setUpPage } from '../testing/page-setup';
import { ReassignmentsComponent } from './reassignments.component';
import { MOVES_POLL_MS } from './reassignments.store';

const API = CLUSTER_API;

describe('ReassignmentsComponent', () => {
  let http: HttpTestingController;
  let confirmed: boolean;

  beforeEach(() => {
    confirmed = true;
    http = setUpPage(() => confirmed);
  });

  afterEach(() => http.verify());

  async function render(inProgress: object[] = []) {
    const fixture = TestBed.createComponent(ReassignmentsComponent);
    fixture.componentRef.setInput('clusterId', 'c1');
    fixture.detectChanges();
    http.expectOne(`${API}/reassignments`).flush({ reassignments: inProgress });
    const root = fixture.nativeElement as HTMLElement;
    const settle = async () => {
      await fixture.whenStable();
      fixture.detectChanges();
    };
    await settle();
    const type = async (label: string, value: string) => {
      const input = root.querySelector<HTMLInputElement>(`input[aria-label="${label}"]`)!;
      input.value = value;
      input.dispatchEvent(new Event('input'));
      await settle();
    };
    const press = async (label: string) => {
      [...root.querySelectorAll<HTMLButtonElement>('button')].find((b) => b.textContent!.trim() === label)!.click();
      await settle();
    };
    const rows = (table: string) =>
      [...root.querySelectorAll(`table[aria-label="${table}"] tbody tr`)].map((tr) =>
        [...tr.querySelectorAll('td')].map((td) => td.textContent!.trim()).join(' | '),
      );
    return { fixture, root, settle, type, press, rows };
  }

  const plan = [
    { topic: 'audit', partition: 0, replicas: [2, 3] },
    { topic: 'orders', partition: 1, replicas: [3, 4] },
  ];

  it('shows the plan to empty a broker before anything is sent, then starts exactly it with the throttle', async () => {
    const { root, type, press, rows, settle } = await render();
    expect(root.textContent).toContain('No partition is being moved.');
    await type('Broker id', ' 1 ');
    await press('Show plan');
    const asked = http.expectOne(`${API}/reassignments/plan`);
    expect(asked.request.body).toEqual({ moveOffBroker: 1 });
    asked.flush({ partitions: plan });
    await settle();
    expect(root.querySelector('.plan-summary')!.textContent).toContain('2 moves empty broker 1');
    expect(rows('Planned moves')).toEqual(['audit | 0 | 2, 3', 'orders | 1 | 3, 4']);
    http.expectNone(`${API}/reassignments`);

    await type('Throttle', '1048576');
    await press('Start moves');
    const started = http.expectOne((req) => req.method === 'POST' && req.url === `${API}/reassignments`);
    expect(started.request.body).toEqual({ partitions: plan, throttle: 1048576 });
    started.flush({ reassignments: [{ topic: 'audit', partition: 0, replicas: [2, 3, 1], adding: [2, 3], removing: [1], copiedBytes: 1536, totalBytes: 6144 }] });
    await settle();
    await settle();
    expect(root.querySelector('table[aria-label="Planned moves"]')).toBeNull();
    expect(rows('Moves in progress')).toEqual(['audit | 0 | 2, 3, 1 | 2, 3 | 1 | 1.5 KiB of 6.0 KiB | Cancel']);
  });

  it.each<[string, string, string]>([
    ['an empty throttle sends none', '', 'null'],
    ['a throttle that is not a positive whole number sends nothing', '-5', 'nothing'],
  ])('%s', async (_case, throttle, sent) => {
    const { type, press, settle } = await render();
    await type('Broker id', '1');
    await press('Show plan');
    http.expectOne(`${API}/reassignments/plan`).flush({ partitions: plan });
    await settle();
    await type('Throttle', throttle);
    await press('Start moves');
    const requests = http.match((req) => req.method === 'POST' && req.url === `${API}/reassignments`);
    expect(requests.length).toBe(sent === 'nothing' ? 0 : 1);
    if (sent === 'null') {
      expect(requests[0].request.body.throttle).toBeNull();
      requests[0].flush({ reassignments: [] });
    }
  });

  it('shows why a broker cannot be emptied, and nothing to start', async () => {
    const { root, type, press, settle } = await render();
    await type('Broker id', '2');
    await press('Show plan');
    http.expectOne(`${API}/reassignments/plan`).flush(
      { message: 'Broker 2 cannot be emptied: partition 0 of “t” already has a replica on every other running broker.', error: 'Invalid request' },
      { status: 400, statusText: 'Bad Request' },
    );
    await settle();
    expect(root.querySelector('.error-box')!.textContent).toContain('Broker 2 cannot be emptied');
    expect([...root.querySelectorAll('button')].some((b) => b.textContent!.trim() === 'Start moves')).toBe(false);
  });

  it('draws each move\'s copied bytes as a bar, and says why where a broker did not tell them', async () => {
    const { root, rows } = await render([
      { topic: 'audit', partition: 0, replicas: [2, 1], adding: [2], removing: [1], copiedBytes: 3 * 1024 * 1024, totalBytes: 12 * 1024 * 1024 },
      { topic: 'orders', partition: 4, replicas: [3, 1], adding: [3], removing: [1], copiedBytes: null, totalBytes: null },
    ]);
    expect(rows('Moves in progress')).toEqual(['audit | 0 | 2, 1 | 2 | 1 | 3.0 MiB of 12 MiB | Cancel', 'orders | 4 | 3, 1 | 3 | 1 | — | Cancel']);
    const bars = root.querySelectorAll<HTMLElement>('[role=progressbar]');
    expect(bars).toHaveLength(1);
    expect(bars[0].getAttribute('aria-valuenow')).toBe('25');
    expect(bars[0].querySelector<HTMLElement>('.meter-fill')!.style.width).toBe('25%');
    const unknown = root.querySelectorAll('tbody tr')[1].querySelectorAll('td')[5];
    expect(unknown.getAttribute('aria-label')).toContain('did not tell its sizes');
  });

  it('cancels a move in progress, reads the moves again, and stops asking once none is left', async () => {
    const { press, settle } = await render([{ topic: 'audit', partition: 0, replicas: [2, 3, 1], adding: [2, 3], removing: [1], copiedBytes: 0, totalBytes: 0 }]);
    await press('Cancel');
    const cancel = http.expectOne((req) => req.method === 'DELETE');
    expect(cancel.request.body).toEqual({ partitions: [{ topic: 'audit', partition: 0 }] });
    cancel.flush({ results: [{ topic: 'audit', partition: 0, cancelled: true, reason: null }] });
    await settle();
    await settle();
    http.expectOne(`${API}/reassignments`).flush({ reassignments: [] });
    await settle();
    await new Promise((resolve) => setTimeout(resolve, MOVES_POLL_MS + 300));
    http.expectNone(`${API}/reassignments`);
  });
});
