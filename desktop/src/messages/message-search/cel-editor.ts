import { autocompletion, closeBrackets, closeBracketsKeymap, completionKeymap } from '@codemirror/autocomplete';
import { defaultHighlightStyle, syntaxHighlighting } from '@codemirror/language';
import { Compartment, EditorState, Prec } from '@codemirror/state';
import { oneDark } from '@codemirror/theme-one-dark';
import { EditorView, keymap, placeholder } from '@codemirror/view';
import { celCompletions, celLanguage } from './cel-language';

/** A one-field code editor for a search filter. */
export interface CelEditor {
  setText(text: string): void;
  setDark(dark: boolean): void;
  setDescribedBy(id: string | null): void;
  destroy(): void;
}

export interface CelEditorOptions {
  text: string;
  dark: boolean;
  label: string;
  placeholder: string;
  onChange(text: string): void;
  /** Enter, when no completion is open. */
  onSubmit(): void;
}

const fieldLook = Prec.highest(
  EditorView.theme({
    '&': { backgroundColor: 'var(--bg)', color: 'var(--text)', fontSize: 'var(--fs-13)' },
    '&.cm-focused': { outline: 'none' },
    '.cm-scroller': { fontFamily: 'var(--font-mono)' },
    '.cm-content': { padding: '6px 0' },
  }),
);

export function createCelEditor(parent: HTMLElement, options: CelEditorOptions): CelEditor {
  const theme = new Compartment();
  const attributes = new Compartment();
  const label = (describedBy: string | null) =>
    EditorView.contentAttributes.of({ 'aria-label': options.label, ...(describedBy ? { 'aria-describedby': describedBy } : {}) });
  const view = new EditorView({
    parent,
    state: EditorState.create({
      doc: options.text,
      extensions: [
        celLanguage,
        closeBrackets(),
        autocompletion({ override: [celCompletions] }),
        // Completion's keys go first, so Enter picks a completion when one is open.
        keymap.of([...completionKeymap, ...closeBracketsKeymap]),
        Prec.low(keymap.of([{ key: 'Enter', run: () => (options.onSubmit(), true) }])),
        EditorView.lineWrapping,
        placeholder(options.placeholder),
        EditorView.updateListener.of((update) => {
          if (update.docChanged) options.onChange(update.state.doc.toString());
        }),
        attributes.of(label(null)),
        theme.of(options.dark ? oneDark : syntaxHighlighting(defaultHighlightStyle)),
        fieldLook,
      ],
    }),
  });
  return {
    setText(text: string): void {
      if (text !== view.state.doc.toString()) view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
    },
    setDark(dark: boolean): void {
      view.dispatch({ effects: theme.reconfigure(dark ? oneDark : syntaxHighlighting(defaultHighlightStyle)) });
    },
    setDescribedBy(id: string | null): void {
      view.dispatch({ effects: attributes.reconfigure(label(id)) });
    },
    destroy(): void {
      view.destroy();
    },
  };
}
