import { HttpTestingController } from '@angular/common/http/testing';
import { TestBed } from '@angular/core/testing';
import { CLUSTER_API, setUpPage } from '../testing/page-setup';
import { ToastService } from '../../shared/toast/toast.service';
import { health, partition } from '../testing/health.fixture';
import { HealthComponent } from './health.component';

const API = CLUSTER_API;

describe('HealthComponent', () => {
  let http: HttpTestingController;
  let confirmed: boolean;

  beforeEach(() => {
    confirmed = true;
    http = setUpPage(() => confirmed);
  });

  afterEach(() => http.verify());

  async function render() {
    const fixture = TestBed.createComponent(HealthComponent);
    fixture.componentRef.setInput('clusterId', 'c1');
    fixture.detectChanges();
    const root = fixture.nativeElement as HTMLElement;
    const text = (selector: string) => [...root.querySelectorAll(selector)].map((el) => el.textContent!.replace(/\s+/g, ' ').trim());
    // A row or card as its parts' texts, one space apart.
    const cells = (selector: string) =>
      [...root.querySelectorAll(selector)].map((el) => [...el.children].map((c) => c.textContent!.trim()).join(' '));
    const settle = async () => {
      await fixture.whenStable();
      fixture.detectChanges();
    };
    const electButton = () =>
      [...root.querySelectorAll<HTMLButtonElement>('button')].find((b) => b.textContent!.includes('Elect preferred leaders'))!;
    return { root, text, cells, settle, electButton };
  }

  it('lists the partitions at risk by kind, with their counts, and a leaderless one as having none', async () => {
    const { text, cells, settle, electButton } = await render();
    expect(text('.loading-line')).toEqual(['Reading every partition…']);
    http.expectOne(`${API}/health`).flush(health({
      offline: [partition('orders', 0, -1, [3], [])],
      underReplicated: [partition('orders', 1, 1, [1, 3], [1]), partition('audit', 0, 2, [2, 3], [2])],
    }));
    await settle();
    expect(cells('.count')).toEqual(['1 Offline', '0 Under min ISR', '2 Under-replicated', '0 Not led by the preferred replica']);
    expect(text('.at-risk .count-label')).toEqual(['Offline', 'Under-replicated']);
    expect(cells('[aria-label="Offline partitions"] tbody tr')).toEqual(['orders 0 none 3 —']);
    expect(cells('[aria-label="Under-replicated partitions"] tbody tr')).toEqual(['orders 1 1 1, 3 1', 'audit 0 2 2, 3 2']);
    expect(text('[aria-label="Under min ISR"] p')).toEqual(['Every partition has its minimum of in-sync replicas.']);
    // Nothing is led by another replica than the preferred one: there is nothing to elect.
    expect(electButton().disabled).toBe(true);
  });

  it('elects the preferred leader of exactly the partitions listed without it, after confirmation, then reads again', async () => {
    const toasts = TestBed.inject(ToastService);
    const info = vi.spyOn(toasts, 'info');
    const { text, cells, settle, electButton } = await render();
    const skewed = [partition('orders', 2, 1, [3, 1, 2], [3, 1, 2]), partition('audit', 0, 2, [1, 2], [1, 2])];
    http.expectOne(`${API}/health`).flush(health({ notPreferredLeader: skewed }));
    await settle();
    expect(cells('[aria-label="Not led by the preferred replica partitions"] tbody tr')).toEqual(['orders 2 1 3, 1, 2 3, 1, 2', 'audit 0 2 1, 2 1, 2']);

    electButton().click();
    await settle();
    const elect = http.expectOne(`${API}/elect-leaders`);
    expect(elect.request.body).toEqual({ type: 'PREFERRED', partitions: [{ topic: 'orders', partition: 2 }, { topic: 'audit', partition: 0 }] });
    elect.flush({ results: [
      { topic: 'audit', partition: 0, elected: true, reason: null },
      { topic: 'orders', partition: 2, elected: false, reason: 'No replica that may lead is running.' },
    ] });
    await settle();
    expect(info).toHaveBeenCalledWith('1 of 2 leaders elected', 'orders 2: No replica that may lead is running.');
    http.expectOne(`${API}/health`).flush(health());
    await settle();
    expect(text('.count-figure')).toEqual(['0', '0', '0', '0']);
    expect(electButton().disabled).toBe(true);
  });

  it('sends nothing when the election is not confirmed', async () => {
    confirmed = false;
    const { settle, electButton } = await render();
    http.expectOne(`${API}/health`).flush(health({ notPreferredLeader: [partition('orders', 2, 1, [3, 1], [3, 1])] }));
    await settle();
    electButton().click();
    await settle();
    http.expectNone(`${API}/elect-leaders`);
  });
});
