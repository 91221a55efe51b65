import { CompletionContext } from '@codemirror/autocomplete';
import { EditorState } from '@codemirror/state';
import { CEL_VARIABLES, celCompletions, celLanguage } from './cel-language';

/** The completion with the cursor at the end of `text`. */
function complete(text: string, explicit = false) {
  const state = EditorState.create({ doc: text, extensions: [celLanguage] });
  return celCompletions(new CompletionContext(state, text.length, explicit));
}

describe('celCompletions', () => {
  it.each([
    ['the start of a name', 'val', 0],
    ['a name after an operator', 'size > 3 && he', 12],
    ['a name inside a call', 'value.note.matches(o', 19],
  ])('offers the variable names at %s, replacing the word typed', (_case, text, from) => {
    const result = complete(text);
    expect(result?.from).toBe(from);
    expect(result?.options.map((o) => o.label)).toEqual(CEL_VARIABLES.map((v) => v.label));
  });

  it.each([
    ['a field after a dot', 'value.cust'],
    ['a bare dot', 'value.'],
    ['nothing typed, unless asked', 'size > '],
  ])('offers nothing for %s', (_case, text) => {
    expect(complete(text)).toBeNull();
  });

  it('offers every name when asked with nothing typed', () => {
    expect(complete('size > ', true)?.options).toHaveLength(CEL_VARIABLES.length);
  });
});
