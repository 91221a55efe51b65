import { Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { EmptyStateComponent } from '../empty-state/empty-state.component';
import { IconComponent } from './icon.component';
import { ICONS } from './icons';

@Component({
  imports: [IconComponent, EmptyStateComponent],
  template: `
    <app-icon [name]="name()" [size]="size()" />
    <app-empty-state title="Nothing here"><button>Act</button></app-empty-state>
  `,
})
class HostComponent {
  readonly name = signal('check');
  readonly size = signal(18);
}

describe('widgets', () => {
  it('has the 32 icons of the set', () => {
    expect(Object.keys(ICONS)).toHaveLength(32);
  });

  it('draws the named icon, and an empty drawing of the same size for an unknown name', async () => {
    const fixture = TestBed.createComponent(HostComponent);
    await fixture.whenStable();
    const svg = () => fixture.nativeElement.querySelector('app-icon svg') as SVGElement;
    expect(svg().innerHTML).toBe('<path d="m20 6-11 11-5-5"></path>');
    expect(svg().getAttribute('aria-hidden')).toBe('true');

    fixture.componentInstance.name.set('no-such-icon');
    fixture.componentInstance.size.set(22);
    await fixture.whenStable();
    expect(svg().innerHTML).toBe('');
    expect([svg().getAttribute('width'), svg().getAttribute('height')]).toEqual(['22', '22']);
  });

  it('shows an empty state without a message as icon, title and projected content only', async () => {
    const fixture = TestBed.createComponent(HostComponent);
    await fixture.whenStable();
    const state = fixture.nativeElement.querySelector('app-empty-state') as HTMLElement;
    expect(state.querySelector('h3')?.textContent).toBe('Nothing here');
    expect(state.querySelector('p')).toBeNull();
    expect(state.querySelector('button')?.textContent).toBe('Act');
    expect(state.querySelector('app-icon svg')?.innerHTML).toContain('<circle cx="12" cy="12" r="9">');
  });
});
