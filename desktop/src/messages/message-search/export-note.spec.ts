import { ShellDownload } from '../../shared/download/shell-downloads';
import { shellExportNote } from './export-note';

describe('shellExportNote', () => {
  const download = (change: Partial<ShellDownload>): ShellDownload => ({
    id: 1, url: 'http://127.0.0.1:8090/x', received: 1_572_864, state: 'running', path: null, error: null, ...change,
  });

  it('says how far the export is, where the file went, or why there is none', () => {
    const cases: [ShellDownload | null, string][] = [
      [null, 'CSV export starting…'],
      [download({ received: 0 }), 'CSV export: 0 B written to Downloads so far.'],
      [download({}), 'CSV export: 1.5 MiB written to Downloads so far.'],
      [download({ state: 'saved', path: '~/Downloads/orders (1).csv' }), 'CSV export saved to ~/Downloads/orders (1).csv (1.5 MiB).'],
      [download({ state: 'stopped' }), 'CSV export stopped after 1.5 MiB; the partial file was removed.'],
      [download({ state: 'failed', error: 'Connection reset by peer' }), 'CSV export failed: Connection reset by peer'],
    ];
    for (const [state, expected] of cases) {
      expect(shellExportNote('CSV', state)).toBe(expected);
    }
  });
});
