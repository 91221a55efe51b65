import { ChangeDetectionStrategy, Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { DialogFooterComponent } from './dialog-footer.component';

@Component({
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [DialogFooterComponent],
  template: `
    <form (submit)="$event.preventDefault(); submits = submits + 1">
      <footer
        appDialogFooter
        submitLabel="Save"
        busyLabel="Saving…"
        [busy]="busy()"
        [submitType]="submitType()"
        [done]="done()"
        (dismiss)="dismissed = dismissed + 1"
        (confirm)="confirmed = confirmed + 1"
      >
        <button type="button" class="left">Test</button>
      </footer>
    </form>
  `,
})
class HostComponent {
  readonly busy = signal(false);
  readonly submitType = signal<'submit' | 'button'>('submit');
  readonly done = signal(false);
  submits = 0;
  dismissed = 0;
  confirmed = 0;
}

describe('DialogFooterComponent', () => {
  afterEach(() => TestBed.resetTestingModule());

  function render() {
    const fixture = TestBed.createComponent(HostComponent);
    fixture.detectChanges();
    const host = fixture.componentInstance;
    const buttons = () => [...(fixture.nativeElement as HTMLElement).querySelectorAll<HTMLButtonElement>('footer button')];
    const main = () => buttons()[2];
    return { fixture, host, buttons, main };
  }

  it('shows the submit label, and while busy a spinner with the busy label on a disabled button', () => {
    const { fixture, host, main } = render();
    expect([main().textContent?.trim(), main().disabled, main().querySelector('app-spinner')]).toEqual(['Save', false, null]);
    host.busy.set(true);
    fixture.detectChanges();
    expect([main().textContent?.trim(), main().disabled, !!main().querySelector('app-spinner')]).toEqual(['Saving…', true, true]);
  });

  it.each([
    ['Cancel', 'submit' as const, 1, { submits: 0, dismissed: 1 }],
    ['the main button', 'submit' as const, 2, { submits: 1, dismissed: 0 }],
    ['the main button of type button', 'button' as const, 2, { submits: 0, dismissed: 0 }],
  ])('%s: submits the form or asks to dismiss, never both', (_, type, index, expected) => {
    const { fixture, host, buttons } = render();
    host.submitType.set(type);
    fixture.detectChanges();
    buttons()[index].click();
    expect({ submits: host.submits, dismissed: host.dismissed }).toEqual(expected);
    expect(host.confirmed).toBe(index === 2 ? 1 : 0);
  });

  it('leaves only Close once the work was sent, which asks to dismiss and submits nothing', () => {
    const { fixture, host, buttons } = render();
    host.done.set(true);
    fixture.detectChanges();
    expect(buttons().map((b) => b.textContent?.trim())).toEqual(['Test', 'Close']);
    buttons()[1].click();
    expect({ submits: host.submits, dismissed: host.dismissed, confirmed: host.confirmed }).toEqual({ submits: 0, dismissed: 1, confirmed: 0 });
  });
});
