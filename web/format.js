// How the page words numbers and lists.

export function formatBytes(count) {
  if (count < 1000) return `${count} bytes`;
  if (count < 1e6) return `${(count / 1e3).toFixed(1)} kB`;
  if (count < 1e9) return `${(count / 1e6).toFixed(1)} MB`;
  return `${(count / 1e9).toFixed(2)} GB`;
}

// Bytes a second, in the unit that gives the figure some digits.
export function formatRate(bytesPerSecond) {
  if (bytesPerSecond >= 1e7) return `${(bytesPerSecond / 1e6).toFixed(0)} MB/s`;
  if (bytesPerSecond >= 1e6) return `${(bytesPerSecond / 1e6).toFixed(1)} MB/s`;
  return `${(bytesPerSecond / 1e3).toFixed(0)} kB/s`;
}

// A count with its thousands separated: "786,299". Made with the module:
// the browser reads its number formats at their first use, which takes
// some tens of milliseconds, better spent while the page loads than in the
// task that first shows a long text.
const counting = new Intl.NumberFormat('en');
counting.format(1000);
export const formatCount = (count) => counting.format(count);

// A number of bytes in megabytes, to a tenth.
export const megabytes = (count) => (count / 1e6).toFixed(1);

export function percent(fraction) {
  return fraction > 0 && fraction < 0.0005 ? '<0.1%' : `${(fraction * 100).toFixed(1)}%`;
}

// "English", "English and German", "English, German and French".
export function joinNames(names) {
  return names.length > 1 ? `${names.slice(0, -1).join(', ')} and ${names[names.length - 1]}` : names[0];
}

// "a", "a" and "b", "a", "b" and "c".
export function quoteAll(words) {
  return joinNames(words.map((word) => `"${word}"`));
}
