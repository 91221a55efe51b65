import { TestBed } from '@angular/core/testing';
import { ICONS } from '../icon/icons';
import { ToastContainerComponent } from './toast-container.component';
import { ToastService } from './toast.service';

describe('ToastContainerComponent', () => {
  it('shows each toast with its kind’s icon, the detail only when there is one, and a working Dismiss button', async () => {
    const fixture = TestBed.createComponent(ToastContainerComponent);
    const toasts = TestBed.inject(ToastService);
    toasts.success('Cluster added', 'Prod');
    toasts.error('Request failed (500)', '');
    toasts.sticky('Heads up', 'Read me.');
    await fixture.whenStable();

    const root = fixture.nativeElement as HTMLElement;
    const shown = () =>
      [...root.querySelectorAll<HTMLElement>('[role=status]')].map((toast) => ({
        icon: toast.querySelector('.kind-icon svg')!.innerHTML,
        title: toast.querySelector('.title')!.textContent,
        detail: toast.querySelector('.detail')?.textContent ?? null,
      }));
    // The browser serialises the markup with explicit closing tags.
    const markup = (name: keyof typeof ICONS) => ICONS[name].replace(/<(\w+)([^>]*)\/>/g, '<$1$2></$1>');
    expect(shown()).toEqual([
      { icon: markup('check'), title: 'Cluster added', detail: 'Prod' },
      { icon: markup('warning'), title: 'Request failed (500)', detail: null },
      { icon: markup('info'), title: 'Heads up', detail: 'Read me.' },
    ]);
    expect(root.querySelector('[role=status]:nth-child(2)')!.classList).toContain('toast-error');

    const dismiss = root.querySelectorAll<HTMLButtonElement>('button[aria-label=Dismiss]');
    expect(dismiss.length).toBe(3);
    dismiss[2].click();
    await fixture.whenStable();
    expect(shown().map((t) => t.title)).toEqual(['Cluster added', 'Request failed (500)']);
  });
});
