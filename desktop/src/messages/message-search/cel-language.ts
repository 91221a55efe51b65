import { CompletionContext, CompletionResult } from '@codemirror/autocomplete';
import { StreamLanguage, StringStream } from '@codemirror/language';

/** The variables a search filter can use, as the agent declares them. */
export const CEL_VARIABLES: readonly { label: string; detail: string }[] = [
  { label: 'key', detail: 'the key: its JSON, else its text, else null' },
  { label: 'value', detail: 'the value: its JSON, else its text, else null' },
  { label: 'headers', detail: 'header name → value text (the last of a repeated name)' },
  { label: 'partition', detail: 'int' },
  { label: 'offset', detail: 'int' },
  { label: 'timestamp', detail: 'int, epoch milliseconds' },
  { label: 'size', detail: 'int, bytes of the value' },
];

const NAMES = new Set(CEL_VARIABLES.map((v) => v.label));
const KEYWORDS = new Set(['in']);
const ATOMS = new Set(['true', 'false', 'null']);

/** Enough of CEL to colour a one-line filter: strings, numbers, names, calls and operators. */
export const celLanguage = StreamLanguage.define<null>({
  name: 'cel',
  token(stream: StringStream): string | null {
    if (stream.eatSpace()) return null;
    const quote = stream.peek();
    if (quote === '"' || quote === "'") {
      stream.next();
      let escaped = false;
      let ch: string | void;
      while ((ch = stream.next()) !== undefined) {
        if (ch === quote && !escaped) break;
        escaped = !escaped && ch === '\\';
      }
      return 'string';
    }
    if (stream.match(/^(0x[0-9a-fA-F]+|\d+(\.\d+)?([eE][+-]?\d+)?)u?/)) return 'number';
    const word = stream.match(/^[A-Za-z_][A-Za-z0-9_]*/) as RegExpMatchArray | null;
    if (word) {
      const name = word[0];
      if (ATOMS.has(name)) return 'atom';
      if (KEYWORDS.has(name)) return 'keyword';
      if (stream.peek() === '(') return 'variableName.function';
      // A field after a dot is a property; a name of its own is one of the filter's variables.
      return stream.string.charAt(stream.start - 1) === '.' ? 'propertyName' : NAMES.has(name) ? 'variableName' : 'name';
    }
    if (stream.match(/^(==|!=|<=|>=|&&|\|\||[<>!+\-*/%?:])/)) return 'operator';
    stream.next();
    return 'punctuation';
  },
});

/** Completes the variable names where a name of its own starts, never a field after a dot. */
export function celCompletions(context: CompletionContext): CompletionResult | null {
  const word = context.matchBefore(/[A-Za-z_][A-Za-z0-9_]*/);
  const from = word ? word.from : context.pos;
  if (context.state.sliceDoc(from - 1, from) === '.') return null;
  if (!word && !context.explicit) return null;
  return {
    from,
    options: CEL_VARIABLES.map(({ label, detail }) => ({ label, detail, type: 'variable' })),
    validFor: /^[A-Za-z0-9_]*$/,
  };
}
