import { schemaDiff, schemaText } from './schema-text';

describe('schemaText', () => {
  it.each([
    ['Avro without a type name', '{"type":"record","name":"Order","fields":[{"name":"amount","type":"long","default":12345678901234567890}]}', null],
    ['JSON Schema', '{"type":"object","properties":{"amount":{"type":"number","maximum":1.50}}}', 'JSON'],
  ])('indents %s and keeps its numbers as written', (_case, schema, type) => {
    const shown = schemaText(schema, type);
    expect(shown.split('\n').length).toBeGreaterThan(3);
    expect(shown).toContain(schema.includes('1.50') ? '"maximum": 1.50' : '"default": 12345678901234567890');
    expect(JSON.parse(shown)).toEqual(JSON.parse(schema));
  });

  it('leaves Protobuf and a bare Avro type as written', () => {
    const proto = 'syntax = "proto3";\nmessage Order { int64 amount = 1; }';
    expect(schemaText(proto, 'PROTOBUF')).toBe(proto);
    expect(schemaText('"string"', 'AVRO')).toBe('"string"');
  });
});

describe('schemaDiff', () => {
  it('marks the lines only in the older and only in the newer version, keeping the rest in order', () => {
    const older = 'a\nb\nc\n';
    const newer = 'a\nB\nc\nd';
    expect(schemaDiff(older, newer).map((l) => `${l.kind}${l.text}`)).toEqual([' a', '-b', '+B', ' c', '+d']);
  });

  it('shows two equal versions as all kept lines', () => {
    expect(schemaDiff('x\ny', 'x\ny').map((l) => l.kind)).toEqual([' ', ' ']);
  });
});
