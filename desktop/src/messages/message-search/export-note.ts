import { ShellDownload } from '../../shared/download/shell-downloads';
import { formatBytes } from '../../shared/format/format';

/** What an export the desktop shell writes says under the query row, from its start to its end. */
export function shellExportNote(format: string, download: ShellDownload | null): string {
  if (!download) {
    return `${format} export starting…`;
  }
  const written = formatBytes(download.received);
  switch (download.state) {
    case 'running':
      return `${format} export: ${written} written to Downloads so far.`;
    case 'saved':
      return `${format} export saved to ${download.path} (${written}).`;
    case 'stopped':
      return `${format} export stopped after ${written}; the partial file was removed.`;
    case 'failed':
      return `${format} export failed: ${download.error}`;
  }
}
