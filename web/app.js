// The page: text in and out as UTF-8 bytes through the Caesar class, the
// shifts ranked as the text changes, and the ranking and files each handed
// to a worker so the page stays live. Each part of the page is a module of
// its own; this one loads the WebAssembly module and starts them in the
// order their listeners must run.

import { startBreaking } from './breaking.js';
import { startFiles, startResultActions } from './files.js';
import { Result } from './result.js';
import { onSettingsChanged, startSettings } from './settings.js';
import { sourceText, startText } from './text.js';

const pageNote = document.getElementById('page-note');

function startPage(module) {
  // The text's own listener first, so that every other sees the whole text.
  startText();
  const result = new Result(module);
  sourceText.onChange(() => {
    result.changed();
    result.show();
  });
  onSettingsChanged(() => {
    result.changed();
    result.show();
  });
  startSettings();
  startResultActions(result);
  result.show();
  startBreaking(module, result);
  startFiles();
  document.getElementById('controls').disabled = false;
  pageNote.hidden = true;
  document.body.dataset.ready = 'true';
}

// The whole page depends on the module: without it, it says so where it
// is seen first, and its controls stay disabled.
function failToStart(error) {
  pageNote.setAttribute('role', 'alert');
  pageNote.classList.add('page-error');
  pageNote.textContent = `The cipher could not be loaded (${error}), so the page cannot work. ` +
    'Reload it; if that does not help, the page\'s files on the server are incomplete.';
}

// opening.js has told a page opened from disk what to do instead.
if (document.documentElement.dataset.openedFromDisk !== 'true') {
  // caesar.js, a classic script run before this module, defines the factory.
  try {
    createCaesarModule().then(startPage).catch(failToStart);
  } catch (error) {
    failToStart(error);
  }
}
