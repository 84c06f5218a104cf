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

function startPage(module) {
  // The text's own listener first, so that every other sees the whole text.
  startText();
  const result = new Result(module);
  sourceText.onChange(() => result.show());
  onSettingsChanged(() => result.show());
  startSettings();
  startResultActions(result);
  result.show();
  startBreaking(module, result);
  startFiles();
  document.body.dataset.ready = 'true';
}

// caesar.js, a classic script run before this module, defines the factory.
createCaesarModule().then(startPage, (error) => {
  document.getElementById('shift-error').textContent = `The cipher could not be loaded: ${error}`;
});
