import { provideHttpClient } from '@angular/common/http';
import { HttpTestingController, provideHttpClientTesting } from '@angular/common/http/testing';
import { TestBed } from '@angular/core/testing';
import { aclBinding } from '../testing/acl.fixture';
import { AccessPanelComponent } from './access-panel.component';

const API = 'http://127.0.0.1:8090/api/v1/clusters';

describe('AccessPanelComponent', () => {
  let http: HttpTestingController;

  beforeEach(() => {
    TestBed.configureTestingModule({ providers: [provideHttpClient(), provideHttpClientTesting()] });
    http = TestBed.inject(HttpTestingController);
  });

  afterEach(() => {
    http.verify();
    TestBed.resetTestingModule();
  });

  async function render(kind: 'topics' | 'consumer-groups', name: string) {
    const fixture = TestBed.createComponent(AccessPanelComponent);
    fixture.componentRef.setInput('clusterId', 'c1');
    fixture.componentRef.setInput('kind', kind);
    fixture.componentRef.setInput('name', name);
    fixture.detectChanges();
    return fixture;
  }

  const settle = () => new Promise((resolve) => setTimeout(resolve));


  it('lists the bindings that apply, saying why a pattern applies', async () => {
    const fixture = await render('topics', 'orders/eu');
    http.expectOne(`${API}/c1/topics/orders%2Feu/acls`).flush({
      resourceType: 'TOPIC',
      resourceName: 'orders/eu',
      bindings: [
        { binding: aclBinding('orders/eu', 'LITERAL'), note: null },
        { binding: aclBinding('orders', 'PREFIXED'), note: 'Applies through the prefix “orders”.' },
      ],
    });
    await settle();
    fixture.detectChanges();
    const rows = [...fixture.nativeElement.querySelectorAll('tbody tr')].map((r: HTMLElement) =>
      [...r.querySelectorAll('td')].map((c) => c.textContent?.trim()).join(' | '),
    );
    expect(rows).toEqual([
      'User:alice | * | READ | ALLOW | orders/eu · LITERAL | Names this topic.',
      'User:alice | * | READ | ALLOW | orders · PREFIXED | Applies through the prefix “orders”.',
    ]);
  });

  it.each([
    [409, { message: 'This cluster has no authorizer, so it has no ACLs.', error: 'no-authorizer' }, 'This cluster has no authorizer, so it has no ACLs.'],
    [504, { message: 'Timed out.', error: 'Timed out' }, 'Could not load the bindings.'],
  ])('answers status %s with its own line', async (status, body, line) => {
    const fixture = await render('consumer-groups', 'billing');
    http.expectOne(`${API}/c1/consumer-groups/billing/acls`).flush(body, { status, statusText: 'Error' });
    await settle();
    fixture.detectChanges();
    expect(fixture.nativeElement.textContent.trim()).toBe(line);
  });
});
