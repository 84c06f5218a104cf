'use strict';
// Runs before everything else, as a classic script, which a browser still
// runs for a page opened from disk where it may refuse the module and the
// workers: such a page says at once how to serve it, and its controls stay
// disabled.

if (window.location.protocol === 'file:') {
  const note = document.getElementById('page-note');
  note.setAttribute('role', 'alert');
  note.classList.add('page-error');
  note.textContent = 'This page was opened from a file, and browsers do not start its ' +
    'workers or load its module from disk, so it cannot run. Serve its folder instead: ' +
    'scripts/serve in the source tree does (then open http://127.0.0.1:8000/), as does any ' +
    'static file server, for instance python3 -m http.server run in this folder.';
  document.documentElement.dataset.openedFromDisk = 'true';
}
