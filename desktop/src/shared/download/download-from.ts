/**
 * Saves what an address answers as a file through the page's own download path, by a plain link: the web
 * view writes the answer to disk as it arrives (the shell puts it in the Downloads folder), so a file of any
 * size never passes through the page's memory. The answer names the file (Content-Disposition).
 */
export function downloadFrom(url: string): void {
  const link = document.createElement('a');
  link.href = url;
  link.download = '';
  link.rel = 'noopener';
  link.style.display = 'none';
  document.body.append(link);
  link.click();
  link.remove();
}
