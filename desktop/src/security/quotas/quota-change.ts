/**
 * What a row's typed values change: numbers to set, and names whose text was cleared to remove. A sentence
 * instead when a text is not a number above 0.
 */
export function quotaChange(
  values: Record<string, number>,
  drafts: Record<string, string>,
): { set: Record<string, number>; remove: string[] } | string {
  const set: Record<string, number> = {};
  const remove: string[] = [];
  for (const [name, text] of Object.entries(drafts)) {
    const trimmed = text.trim();
    if (trimmed === '') {
      if (values[name] !== undefined) remove.push(name);
      continue;
    }
    const value = Number(trimmed);
    if (!Number.isFinite(value) || value <= 0) {
      return `The quota “${name}” must be a number above 0.`;
    }
    if (value !== values[name]) set[name] = value;
  }
  return { set, remove };
}
