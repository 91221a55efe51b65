import { TestBed } from '@angular/core/testing';
import { openDialogUnderTest } from '../testing/dialog-harness';
import { NamePromptData, NamePromptDialogComponent } from './name-prompt-dialog.component';

describe('NamePromptDialogComponent', () => {
  const data: NamePromptData = { title: 'Rename “orders”', label: 'New topic name', initialValue: 'orders', confirmLabel: 'Rename', danger: true };

  afterEach(() => TestBed.resetTestingModule());

  it('closes with nothing for a name with a blank in it, and says what a name may hold', async () => {
    const { type, submit, close, root } = openDialogUnderTest(NamePromptDialogComponent, data);
    expect(root.querySelector<HTMLInputElement>('input')!.value).toBe('orders');
    expect(root.querySelector('button[type=submit]')?.className).toContain('btn-danger');
    type('input', 'new orders');
    await submit();
    expect(close).not.toHaveBeenCalled();
    expect(root.querySelector('.field-error')?.textContent?.trim()).toBe(
      "Enter a valid name (letters, digits, '.', '_' and '-', max 249 chars).",
    );
    type('input', 'orders.v2');
    await submit();
    expect(close).toHaveBeenCalledWith({ name: 'orders.v2', option: false });
    expect(root.querySelector('input[type=checkbox]')).toBeNull();
  });

  it('offers its option unticked, and answers whether it was ticked', async () => {
    const option = { label: 'Copy messages', help: 'Copies the messages first.' };
    const { submit, close, root } = openDialogUnderTest(NamePromptDialogComponent, { ...data, initialValue: 'orders.v2', option });
    const box = root.querySelector<HTMLInputElement>('input[type=checkbox]')!;
    expect(box.checked).toBe(false);
    expect(root.querySelector('.option-title')?.textContent).toBe('Copy messages');
    expect(root.querySelector('.option-help')?.textContent).toBe('Copies the messages first.');
    box.click();
    await submit();
    expect(close).toHaveBeenCalledWith({ name: 'orders.v2', option: true });
  });

  it('captions its button “Confirm” in the primary style unless told otherwise', () => {
    const { root } = openDialogUnderTest(NamePromptDialogComponent, { title: 't', label: 'l', danger: false });
    const button = root.querySelector('button[type=submit]')!;
    expect([button.textContent?.trim(), button.className.includes('btn-primary')]).toEqual(['Confirm', true]);
  });
});
