import { Dialog } from '@angular/cdk/dialog';
import { TestBed } from '@angular/core/testing';
import { of } from 'rxjs';
import { ConfirmService } from '../shared/confirm/confirm.service';
import { TopicPrompts } from './topic-prompts';

describe('TopicPrompts', () => {
  let answer: unknown;
  let asked: unknown[];

  beforeEach(() => {
    asked = [];
    TestBed.configureTestingModule({
      providers: [
        { provide: Dialog, useValue: { open: (_c: unknown, config: { data: unknown }) => (asked.push(config.data), { closed: of(answer) }) } },
        { provide: ConfirmService, useValue: { confirm: (options: unknown) => (asked.push(options), Promise.resolve(answer === true)) } },
      ],
    });
  });

  afterEach(() => TestBed.resetTestingModule());

  it.each([
    ['a new name', { name: 'orders.v2', option: false }, { newName: 'orders.v2', copyMessages: false }],
    ['a new name, copying', { name: 'orders.v2', option: true }, { newName: 'orders.v2', copyMessages: true }],
    ['the unchanged name', { name: 'orders', option: true }, null],
    ['no name (cancelled)', undefined, null],
  ])('renames to %s: %s', async (_case, entered, expected) => {
    answer = entered;
    expect(await TestBed.inject(TopicPrompts).renameTo('orders')).toEqual(expected);
    expect(asked).toEqual([
      {
        title: 'Rename “orders”',
        label: 'New topic name',
        message: 'Kafka cannot rename topics. This creates a new topic and deletes the original. Without “Copy messages”, message data is NOT copied.',
        confirmLabel: 'Rename',
        initialValue: 'orders',
        danger: true,
        option: {
          label: 'Copy messages',
          help: 'Copies the messages into the new topic first, in the background; the original is deleted only once every message has been copied. A copy that ends early leaves the original in place.',
        },
      },
    ]);
  });

  it('asks before a delete in the danger style', async () => {
    answer = true;
    expect(await TestBed.inject(TopicPrompts).confirmDelete('orders')).toBe(true);
    expect(asked).toEqual([
      {
        title: 'Delete “orders”?',
        message: 'This permanently deletes the topic and all its messages from the Kafka cluster. This cannot be undone.',
        confirmLabel: 'Delete topic',
        danger: true,
      },
    ]);
  });
});
