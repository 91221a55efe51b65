import { ChangeDetectionStrategy, Component, computed, inject, input } from '@angular/core';
import { DomSanitizer, SafeHtml } from '@angular/platform-browser';
import { ICONS } from './icons';

const EMPTY = '';

/** One line drawing from the icon table; an unknown name draws nothing at the requested size. */
@Component({
  selector: 'app-icon',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `<svg
    viewBox="0 0 24 24"
    fill="none"
    stroke="currentColor"
    stroke-width="1.8"
    stroke-linecap="round"
    stroke-linejoin="round"
    aria-hidden="true"
    focusable="false"
    [attr.width]="size()"
    [attr.height]="size()"
    [innerHTML]="markup()"
  ></svg>`,
  styles: `
    :host {
      display: inline-flex;
      line-height: 0;
      flex: none;
    }
  `,
})
export class IconComponent {
  private readonly sanitizer = inject(DomSanitizer);

  readonly name = input.required<string>();
  readonly size = input(18);

  // The markup is the constant table above, never outside input, so it may bypass sanitising.
  protected readonly markup = computed<SafeHtml>(() => {
    const inner = Object.hasOwn(ICONS, this.name()) ? ICONS[this.name() as keyof typeof ICONS] : EMPTY;
    return this.sanitizer.bypassSecurityTrustHtml(inner);
  });
}
