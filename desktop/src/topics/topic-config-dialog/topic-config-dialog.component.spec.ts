import { HttpTestingController } from '@angular/common/http/testing';
import { TestBed } from '@angular/core/testing';
import { ToastService } from '../../shared/toast/toast.service';
import { openDialogUnderTest } from '../testing/dialog-harness';
import { CLUSTER, TOPICS_API, config } from '../testing/topic.fixture';
import { TopicConfigData, TopicConfigDialogComponent } from './topic-config-dialog.component';

describe('TopicConfigDialogComponent', () => {
  let http: HttpTestingController;
  let close: ReturnType<typeof vi.fn>;

  // The dialog is no form: its main button is pressed, not submitted.
  function open(configs: TopicConfigData['configs']) {
    const data: TopicConfigData = { clusterId: CLUSTER, topicName: 'orders', configs };
    const dialog = openDialogUnderTest(TopicConfigDialogComponent, data);
    const { root, fixture } = dialog;
    ({ http, close } = dialog);
    const button = (text: string) =>
      [...root.querySelectorAll('button')].find((b) => b.textContent?.trim() === text) as HTMLButtonElement;
    const type = (input: Element, value: string) => {
      (input as HTMLInputElement).value = value;
      input.dispatchEvent(new Event('input'));
      fixture.detectChanges();
    };
    const click = async (text: string) => {
      button(text).click();
      fixture.detectChanges();
      await fixture.whenStable();
    };
    return { ...dialog, type, click, button };
  }

  afterEach(() => {
    http.verify();
    TestBed.resetTestingModule();
  });

  it('says there are no overrides, and closes without a result when nothing is to be applied', async () => {
    const { root, click } = open([config('cleanup.policy', 'delete', { isDefault: true })]);
    expect(root.textContent).toContain('This topic has no editable overrides — every value uses the broker default.');
    await click('Apply changes');
    expect(close).toHaveBeenCalledWith();
    expect(TestBed.inject(ToastService).toasts().map((t) => [t.kind, t.title, t.detail])).toEqual([['info', 'No changes', 'Nothing to apply.']]);
  });

  it('suggests the known settings not yet overridden as keys for a new override', async () => {
    const { root, click } = open([
      config('segment.ms', '1000', { isDefault: true }),
      config('retention.ms', '7200000'),
      config('cleanup.policy', 'delete', { isDefault: true }),
      config('message.format.version', '3.0', { isDefault: true, readOnly: true }),
    ]);
    await click('Add');
    const key = root.querySelector('input[aria-label="Config key"]') as HTMLInputElement;
    const options = [...(key.list?.options ?? [])].map((option) => option.value);
    expect(options).toEqual(['cleanup.policy', 'segment.ms']);
  });

  it('disables a value while its override is ticked for reset, and sends what the rows say', async () => {
    const { root, type, click, fixture } = open([config('retention.ms', '1000'), config('segment.ms', '60000')]);
    const values = root.querySelectorAll<HTMLInputElement>('.override-value');
    type(values[0], '5000');
    const reset = root.querySelectorAll<HTMLInputElement>('.reset input')[1];
    reset.click();
    fixture.detectChanges();
    expect(values[1].disabled).toBe(true);
    await click('Add');
    const [key, value] = root.querySelectorAll<HTMLInputElement>('.config-row input');
    type(key, ' flush.ms ');
    type(value, '10');
    await click('Apply changes');

    const req = http.expectOne({ method: 'PUT', url: `${TOPICS_API}/orders/config` });
    expect(req.request.body).toEqual({ set: { 'retention.ms': '5000', 'flush.ms': '10' }, reset: ['segment.ms'] });
    req.flush({ ok: true });
    await fixture.whenStable();
    expect(close).toHaveBeenCalledWith({ ok: true });
    expect(TestBed.inject(ToastService).toasts().map((t) => [t.title, t.detail])).toEqual([['Configuration updated', 'orders']]);
  });

  it.each([
    ['the agent’s message', { message: 'Invalid value x for retention.ms.' }, 400, 'Invalid value x for retention.ms.'],
    ['its own sentence without one', 'Bad Gateway', 502, 'Could not update configuration.'],
  ])('shows %s when the change fails, and stays open for another try', async (_case, body, status, text) => {
    const { root, type, click, button, fixture } = open([config('retention.ms', '1000')]);
    type(root.querySelector('.override-value')!, 'x');
    await click('Apply changes');
    expect(button('Applying…').disabled).toBe(true);
    http.expectOne(`${TOPICS_API}/orders/config`).flush(body, { status, statusText: 'Failed' });
    await fixture.whenStable();
    fixture.detectChanges();
    expect(root.querySelector('.error-box')?.textContent?.trim()).toBe(text);
    expect(close).not.toHaveBeenCalled();
    expect(root.querySelector<HTMLInputElement>('.override-value')!.value).toBe('x');

    await click('Apply changes');
    http.expectOne(`${TOPICS_API}/orders/config`).flush({});
    await fixture.whenStable();
    expect(close).toHaveBeenCalledWith({});
  });
});
