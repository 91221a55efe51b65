import { Dialog } from '@angular/cdk/dialog';
import { provideHttpClient } from '@angular/common/http';
import { HttpTestingController, provideHttpClientTesting } from '@angular/common/http/testing';
import { TestBed } from '@angular/core/testing';
import { Router, provideRouter } from '@angular/router';
import { Subject } from 'rxjs';
import { ConfirmService } from '../../shared/confirm/confirm.service';
import { ToastService } from '../../shared/toast/toast.service';
import { ConsumerGroupDetail } from '../consumer-group.model';
import { ResetOffsetsDialogData } from '../reset-offsets-dialog/reset-offsets-dialog.component';
import { detail, partition } from '../testing/group.fixture';
import { ConsumerGroupDetailComponent } from './consumer-group-detail.component';

const GROUP = 'http://127.0.0.1:8090/api/v1/clusters/c1/consumer-groups/team%2Fa';

const MEMBER = { memberId: 'm-1', clientId: 'app-1', host: '/10.0.0.7', groupInstanceId: null, assignment: [{ topic: 'orders', partition: 0 }] };

describe('ConsumerGroupDetailComponent', () => {
  let http: HttpTestingController;
  let dialogClosed: Subject<boolean | undefined>;
  let dialogOpen: ReturnType<typeof vi.fn>;
  let confirm: ReturnType<typeof vi.fn>;

  async function open(group: ConsumerGroupDetail) {
    dialogClosed = new Subject();
    dialogOpen = vi.fn(() => ({ closed: dialogClosed }));
    confirm = vi.fn(async () => true);
    TestBed.configureTestingModule({
      providers: [
        provideHttpClient(),
        provideHttpClientTesting(),
        provideRouter([]),
        { provide: Dialog, useValue: { open: dialogOpen } },
        { provide: ConfirmService, useValue: { confirm } },
      ],
    });
    http = TestBed.inject(HttpTestingController);
    const fixture = TestBed.createComponent(ConsumerGroupDetailComponent);
    fixture.componentRef.setInput('clusterId', 'c1');
    fixture.componentRef.setInput('groupId', 'team/a');
    fixture.detectChanges();
    const root = fixture.nativeElement as HTMLElement;
    const settle = async () => {
      await new Promise((resolve) => setTimeout(resolve));
      fixture.detectChanges();
    };
    http.expectOne(GROUP).flush(group);
    await settle();
    const text = () => root.textContent!.replace(/\s+/g, ' ');
    const button = (label: string) => [...root.querySelectorAll('button')].find((b) => b.textContent?.trim() === label)!;
    return { root, settle, text, button };
  }

  afterEach(() => {
    // Every detail read is followed by its lag samples; the charts have tests of their own.
    http.match(`${GROUP}/lag-history`).forEach((request) => request.cancelled || request.flush({ samples: [] }));
    http.verify();
    TestBed.resetTestingModule();
  });

  it('treats an empty group with a member as active: notice, no delete, a reset it may only preview', async () => {
    const { text, button } = await open(detail({ state: 'EMPTY', members: [MEMBER] }));
    expect(text()).toContain('This group has active consumers. Stop them before you reset its offsets or delete it');
    expect(button('Delete group').disabled).toBe(true);
    expect(button('Delete group').title).toBe('Stop the group’s consumers before deleting it');
    button('Reset offsets').click();
    expect((dialogOpen.mock.calls[0][1] as { data: ResetOffsetsDialogData }).data.canApply).toBe(false);
  });

  it('shows the facts line, including coordinator 0, and no notice for an inactive group', async () => {
    const { root, text, button } = await open(
      detail({ state: 'EMPTY', type: 'CONSUMER', partitionAssignor: 'uniform', coordinator: 0, totalLag: 1234 }),
    );
    const facts = [...root.querySelectorAll('.facts-line > span')].map((f) => f.textContent!.replace(/\s+/g, ' ').trim());
    expect(facts).toEqual(['0 members', '1,234 lag', 'Protocol consumer', 'Assignor uniform', 'Coordinator 0']);
    expect(text()).not.toContain('This group has active consumers');
    expect(button('Delete group').disabled).toBe(false);
    expect(text()).toContain('No offsets yet');
  });

  it('draws topic blocks with their partitions, and opens the dialog scoped to a block or a row', async () => {
    const { root, button } = await open(
      detail({
        partitions: [
          partition('orders', 1, { committedOffset: 150, logStartOffset: 100, logEndOffset: 300, lag: 150, clientId: 'app-1', memberId: 'm-1', host: '/10.0.0.7' }),
          partition('payments', 0, { committedOffset: null, logEndOffset: 1000, lag: null }),
          partition('orders', 0, { committedOffset: 5, logStartOffset: 5, logEndOffset: 5, lag: 0 }),
        ],
      }),
    );
    const blocks = [...root.querySelectorAll('.topic-block')].map((block) => ({
      header: block.querySelector('.block-header')!.textContent!.replace(/\s+/g, ' ').trim(),
      rows: [...block.querySelectorAll('tbody tr')].map((tr) => [...tr.querySelectorAll('td')].map((td) => td.textContent!.replace(/\s+/g, ' ').trim())),
      fills: [...block.querySelectorAll<HTMLElement>('.meter-fill')].map((f) => f.style.width),
    }));
    expect(blocks).toEqual([
      {
        header: 'orders150 lag Reset',
        rows: [
          ['P1', '', '150', '300', '150', 'app-110.0.0.7' /* the client id over its host, without the leading "/" */, ''],
          ['P0', '', '5', '5', '0', 'unassigned', ''],
        ],
        fills: ['25%', '100%'],
      },
      { header: 'payments0 lag Reset', rows: [['P0', '', 'none', '1,000', '–', 'unassigned', '']], fills: ['0%'] },
    ]);

    button('Reset').click();
    root.querySelectorAll<HTMLButtonElement>('button[aria-label="Reset this partition"]')[1].click();
    const data = dialogOpen.mock.calls.map((call) => (call[1] as { data: ResetOffsetsDialogData }).data);
    expect(data).toEqual([
      { clusterId: 'c1', groupId: 'team/a', topics: ['orders', 'payments'], topic: 'orders', canApply: true },
      { clusterId: 'c1', groupId: 'team/a', topics: ['orders', 'payments'], topic: 'orders', partition: 0, canApply: true },
    ]);
  });

  it('refreshes quietly after an applied reset, and not after a cancelled one', async () => {
    const { button, settle } = await open(detail());
    button('Reset offsets').click();
    dialogClosed.next(undefined);
    http.expectNone(GROUP);
    dialogClosed.next(true);
    await settle();
    http.expectOne(GROUP).flush(detail({ totalLag: 3 }));
  });

  it('deletes the topic’s offsets and refreshes; deletes the group and returns to the list', async () => {
    const { root, settle, button } = await open(detail({ partitions: [partition('orders', 0)] }));
    root.querySelector<HTMLButtonElement>('button[aria-label="Delete this topic’s offsets"]')!.click();
    await settle();
    const offsets = http.expectOne((r) => r.url === `${GROUP}/offsets`);
    expect([offsets.request.method, offsets.request.params.get('topic')]).toEqual(['DELETE', 'orders']);
    offsets.flush(null, { status: 204, statusText: 'No Content' });
    await settle();
    http.expectOne(GROUP).flush(detail());
    await settle();

    const navigate = vi.spyOn(TestBed.inject(Router), 'navigate').mockResolvedValue(true);
    button('Delete group').click();
    await settle();
    http.expectOne((r) => r.url === GROUP && r.method === 'DELETE').flush(null, { status: 204, statusText: 'No Content' });
    await settle();
    expect(navigate).toHaveBeenCalledWith(['/clusters', 'c1', 'consumer-groups']);
    expect(confirm.mock.calls.map(([options]) => options)).toEqual([
      {
        title: 'Delete offsets for “orders”?',
        message: '“team/a” stops tracking its position on this topic. If it consumes the topic again it starts from its auto.offset.reset position.',
        confirmLabel: 'Delete offsets',
        danger: true,
      },
      {
        title: 'Delete “team/a”?',
        message:
          'This deletes the group and all its committed offsets. Consumers that later join with this group id start from their auto.offset.reset position.',
        confirmLabel: 'Delete group',
        danger: true,
      },
    ]);
    expect(TestBed.inject(ToastService).toasts().map((t) => [t.title, t.detail])).toEqual([
      ['Offsets deleted', 'team/a · orders'],
      ['Consumer group deleted', 'team/a'],
    ]);
  });

  it('lists members with their assignments', async () => {
    const { root, button, text } = await open(
      detail({ members: [{ ...MEMBER, groupInstanceId: 'static-1', assignment: [{ topic: 'orders', partition: 0 }, { topic: 'orders', partition: 2 }] }] }),
    );
    button('Members (1)').click();
    await new Promise((resolve) => setTimeout(resolve));
    TestBed.tick();
    expect([...root.querySelectorAll('.chip')].map((c) => c.textContent)).toEqual(['orders/0', 'orders/2']);
    expect(root.querySelector('.instance')!.getAttribute('title')).toBe('Static membership');
    expect(text()).toContain('m-1');
  });

  it('says when the group has no members', async () => {
    const { root, button, text } = await open(detail({ members: [] }));
    button('Members (0)').click();
    await new Promise((resolve) => setTimeout(resolve));
    TestBed.tick();
    expect(root.querySelector('.members-table')).toBeNull();
    expect(text()).toContain('No active members');
    expect(text()).toContain('No consumer is currently connected with this group id.');
  });
});
