import { Type } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { AddPartitionsDialogComponent } from './add-partitions-dialog/add-partitions-dialog.component';
import { CloneTopicDialogComponent } from './clone-topic-dialog/clone-topic-dialog.component';
import { NamePromptDialogComponent } from './name-prompt-dialog/name-prompt-dialog.component';
import { openDialogUnderTest } from './testing/dialog-harness';
import { CLUSTER } from './testing/topic.fixture';
import { TopicFormDialogComponent } from './topic-form-dialog/topic-form-dialog.component';

const INVALID_NAME = "Enter a valid name (letters, digits, '.', '_' and '-', max 249 chars).";
const text = (element: Element) => element.textContent?.replace(/\s+/g, ' ').trim();

/**
 * A field's error sits beside its input and describes it: the input's labels (what its accessible name is made of)
 * hold the caption only, so "New total partition count" never grows the error text.
 */
describe('field errors in the topic dialogs', () => {
  afterEach(() => TestBed.resetTestingModule());

  it.each<[string, Type<unknown>, object, string, string, string, string]>([
    ['add partitions', AddPartitionsDialogComponent, { clusterId: CLUSTER, topicName: 'orders', current: 3 }, '3',
      'New total partition count', 'Must be greater than the current count (3).', 'input'],
    ['clone', CloneTopicDialogComponent, { clusterId: CLUSTER, topicName: 'orders' }, 'bad name',
      'New topic name', INVALID_NAME, '[formcontrolname=name]'],
    ['rename prompt', NamePromptDialogComponent, { title: 'Rename “orders”', label: 'New topic name', initialValue: 'orders' }, 'bad name',
      'New topic name', INVALID_NAME, 'input'],
    ['create topic', TopicFormDialogComponent, { clusterId: CLUSTER }, '', 'Name',
      "Required — letters, digits, '.', '_' and '-' only (max 249 chars).", '[formcontrolname=name]'],
  ])('%s: the label stays the caption and the error describes the input', async (_dialog, component, data, value, caption, error, selector) => {
    const { type, submit, root, input } = openDialogUnderTest(component, data);
    const field = input(selector);
    expect([...(field.labels ?? [])].map(text)).toEqual([caption]);
    expect(field.getAttribute('aria-describedby')).toBeNull();

    type(selector, value);
    field.dispatchEvent(new Event('blur'));
    await submit();

    expect([...(field.labels ?? [])].map(text)).toEqual([caption]);
    const described = (field.getAttribute('aria-describedby') ?? '').split(' ').map((id) => root.querySelector(`[id="${id}"]`));
    expect(described.map((element) => element && text(element))).toEqual([error]);
    expect(described[0]?.closest('label')).toBeNull();
  });
});
