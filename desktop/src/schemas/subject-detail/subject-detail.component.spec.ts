import { HttpTestingController } from '@angular/common/http/testing';
import { ComponentFixture, TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';
import { JsonViewerComponent } from '../../messages/json-viewer/json-viewer.component';
import { JsonViewerStub, setUpMessageTests } from '../../messages/testing/message-testing';
import { SchemaVersion } from '../schema.model';
import { SubjectDetailComponent } from './subject-detail.component';

const SR = 'http://127.0.0.1:8090/api/v1/clusters/c1/schema-registry';
const V1 = '{"type":"record","name":"Order","fields":[{"name":"id","type":"string"}]}';
const V2 = '{"type":"record","name":"Order","fields":[{"name":"id","type":"string"},{"name":"amount","type":"long"}]}';
const version = (v: number, schema: string, schemaType: string | null = null): SchemaVersion => ({
  subject: 'orders-value',
  version: v,
  id: 20 + v,
  schemaType,
  schema,
  references: [{ name: 'common.avsc', subject: 'common', version: 1 }],
});

describe('SubjectDetailComponent', () => {
  let fixture: ComponentFixture<SubjectDetailComponent>;
  let http: HttpTestingController;
  let host: HTMLElement;

  const settle = async () => {
    await new Promise((resolve) => setTimeout(resolve));
    await fixture.whenStable();
  };
  const button = (text: string) => [...host.querySelectorAll('button')].find((b) => b.textContent?.trim() === text) as HTMLButtonElement;

  beforeEach(async () => {
    TestBed.overrideComponent(SubjectDetailComponent, { remove: { imports: [JsonViewerComponent] }, add: { imports: [JsonViewerStub] } });
    ({ http } = setUpMessageTests(provideRouter([])));
    fixture = TestBed.createComponent(SubjectDetailComponent);
    fixture.componentRef.setInput('clusterId', 'c1');
    fixture.componentRef.setInput('subject', 'orders-value');
    host = fixture.nativeElement;
    await fixture.whenStable();
    http.expectOne(`${SR}/subjects/orders-value/versions`).flush([1, 2]);
    http.expectOne(`${SR}/subjects/orders-value/versions/latest`).flush(version(2, V2));
    http.expectOne(`${SR}/config/orders-value`).flush({ compatibility: 'BACKWARD' });
    await settle();
  });

  afterEach(() => http.verify());

  it('shows the latest schema indented, and the lines a chosen older version lacks as a diff', async () => {
    expect([...host.querySelectorAll('.version')].map((b) => b.textContent?.trim())).toEqual(['Version 1', 'Version 2']);
    expect(host.querySelector('app-json-viewer')?.textContent).toContain('\n      "name": "amount",\n');
    const compare = host.querySelector('[aria-label="Compare with"]') as HTMLSelectElement;
    compare.value = '1';
    compare.dispatchEvent(new Event('change'));
    http.expectOne(`${SR}/subjects/orders-value/versions/1`).flush(version(1, V1));
    await settle();
    const lines = [...host.querySelectorAll('.diff-line')];
    expect(lines.filter((l) => l.classList.contains('added')).map((l) => l.textContent?.replace(/\s+/g, ' ').trim())).toContain('+ "name": "amount",');
    expect(lines.filter((l) => l.classList.contains('removed'))).toEqual([]);
    expect(host.querySelector('app-json-viewer')).toBeNull();
  });

  it('registers with the references of the version shown, and shows the registry’s refusal beside the field', async () => {
    const textarea = host.querySelector('[aria-label="New schema"]') as HTMLTextAreaElement;
    textarea.value = V1;
    textarea.dispatchEvent(new Event('input'));
    button('Register').click();
    const req = http.expectOne({ method: 'POST', url: `${SR}/subjects/orders-value/versions` });
    expect(req.request.body).toEqual({ schema: V1, schemaType: 'AVRO', references: [{ name: 'common.avsc', subject: 'common', version: 1 }] });
    const refusal = 'The schema registry refused: Schema being registered is incompatible with an earlier schema for subject "orders-value".';
    req.flush({ message: refusal, error: 'incompatible' }, { status: 409, statusText: 'Conflict' });
    await settle();
    expect(host.querySelector('#register-error')?.textContent?.trim()).toBe(refusal);
    expect(textarea.getAttribute('aria-describedby')).toBe('register-error');
    expect(textarea.value).toBe(V1);
  });
});
