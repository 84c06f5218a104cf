// Results written to disk live in the page's private storage while a tab
// shows their download: each tab holds a lock named for each of its
// results, which the browser lets go when the tab closes, and a page that
// opens removes every result that no tab holds. worker.js writes them.

// The folder of results, as worker.js names it.
const STORED_RESULTS = 'caesar-results';
const lockName = (name) => `${STORED_RESULTS}/${name}`;

async function storedResults() {
  if (!navigator.storage || !navigator.storage.getDirectory) return null;
  const root = await navigator.storage.getDirectory();
  return root.getDirectoryHandle(STORED_RESULTS, { create: true });
}

// Holds the lock of a stored result; returns the function that lets it go.
export function holdStoredResult(name) {
  if (!navigator.locks) return () => {};
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  navigator.locks.request(lockName(name), () => held);
  return release;
}

export async function removeStoredResult(name) {
  try {
    await (await storedResults()).removeEntry(name);
  } catch (error) {
    // Still open in a stopped worker, or gone already: the next page that
    // opens removes it.
  }
}

export async function removeOldStoredResults() {
  try {
    const folder = await storedResults();
    if (!folder || !navigator.locks) return;
    const { held } = await navigator.locks.query();
    const kept = new Set(held.map((lock) => lock.name));
    for await (const name of folder.keys()) {
      // A job under way in another tab keeps its file open: removing it fails.
      if (!kept.has(lockName(name))) await removeStoredResult(name);
    }
  } catch (error) {
    // Nothing stored, or storage refused: nothing to clean.
  }
}
