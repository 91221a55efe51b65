import { TestBed } from '@angular/core/testing';
import { ConfirmService } from './confirm.service';

describe('ConfirmService', () => {
  afterEach(() => {
    TestBed.resetTestingModule();
    document.body.innerHTML = '';
  });

  const buttons = () => [...document.querySelectorAll<HTMLButtonElement>('app-confirm-dialog button')];
  const settle = () => new Promise((resolve) => setTimeout(resolve));

  it('shows Cancel and Confirm by default and resolves false on Escape', async () => {
    const answer = TestBed.inject(ConfirmService).confirm({ title: 'Delete “x”?', message: 'Really?' });
    await settle();
    expect(buttons().map((b) => b.textContent?.trim())).toEqual(['Cancel', 'Confirm']);
    expect(buttons()[1].classList).toContain('btn-primary');
    expect(document.querySelector('.nerio-dialog-backdrop')).not.toBeNull();
    expect(document.querySelector('.nerio-dialog-panel app-confirm-dialog')).not.toBeNull();
    document.querySelector('app-confirm-dialog')!.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', keyCode: 27, bubbles: true }));
    expect(await answer).toBe(false);
  });

  it.each([
    [0, false],
    [1, true],
  ])('resolves with the pressed button (%i → %s), danger style on the confirm button', async (index, expected) => {
    const answer = TestBed.inject(ConfirmService).confirm({
      title: 'Delete “orders”?',
      message: 'Gone for good.',
      confirmLabel: 'Delete topic',
      cancelLabel: 'Keep',
      danger: true,
    });
    await settle();
    expect(document.querySelector('app-confirm-dialog h2')?.textContent).toBe('Delete “orders”?');
    expect(buttons().map((b) => b.textContent?.trim())).toEqual(['Keep', 'Delete topic']);
    expect(buttons()[1].classList).toContain('btn-danger');
    buttons()[index].click();
    expect(await answer).toBe(expected);
  });
});
