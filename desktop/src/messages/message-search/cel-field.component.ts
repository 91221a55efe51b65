import { ChangeDetectionStrategy, Component, DestroyRef, ElementRef, afterRenderEffect, inject, input, model, output, viewChild } from '@angular/core';
import { ThemeService } from '../../shared/theme/theme.service';
import { isDark } from '../json-viewer/json-viewer.component';
import type { CelEditor } from './cel-editor';

/**
 * The search filter's input: a one-line CEL editor with highlighting and completion of the variable names.
 * The editor is fetched when the field is first shown.
 */
@Component({
  selector: 'app-cel-field',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `<div #host class="host input"></div>`,
  styles: `
    :host {
      display: block;
      min-width: 0;
    }
    .host {
      padding: 0 8px;
      height: auto;
      min-height: 34px;
    }
  `,
})
export class CelFieldComponent {
  private readonly theme = inject(ThemeService);

  readonly value = model('');
  readonly label = input.required<string>();
  readonly placeholder = input('');
  /** The id of the text that describes the field (its error), or null. */
  readonly describedBy = input<string | null>(null);
  readonly submitted = output<void>();

  private readonly host = viewChild.required<ElementRef<HTMLElement>>('host');
  private editor: CelEditor | null = null;
  private destroyed = false;

  constructor() {
    void import('./cel-editor').then(({ createCelEditor }) => {
      if (this.destroyed) return;
      this.editor = createCelEditor(this.host().nativeElement, {
        text: this.value(),
        dark: isDark(this.theme.preference()),
        label: this.label(),
        placeholder: this.placeholder(),
        onChange: (text) => this.value.set(text),
        onSubmit: () => this.submitted.emit(),
      });
      this.editor.setDescribedBy(this.describedBy());
    });
    afterRenderEffect({
      write: () => {
        const text = this.value();
        const dark = isDark(this.theme.preference());
        const describedBy = this.describedBy();
        this.editor?.setText(text);
        this.editor?.setDark(dark);
        this.editor?.setDescribedBy(describedBy);
      },
    });
    inject(DestroyRef).onDestroy(() => {
      this.destroyed = true;
      this.editor?.destroy();
    });
  }
}
