export const DEFAULT_ROOT: string;
export function serve(root?: string, port?: number): Promise<{ origin: string; close: () => Promise<void> }>;
