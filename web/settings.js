// The shift and the direction above the result: read as the command reads
// them, and each change told to every part of the page that follows them,
// in the order they asked.

const INT_MIN = -2147483648;
const INT_MAX = 2147483647;

const shiftField = document.getElementById('shift');
const shiftError = document.getElementById('shift-error');
const decodeBox = document.getElementById('decode');
const listeners = [];

// The shift as the command reads it: an optional sign and decimal digits,
// within the range of int; null for anything else.
export function readShift() {
  const text = shiftField.value.trim();
  if (!/^[+-]?\d+$/.test(text)) return null;
  const value = Number(text);
  return value >= INT_MIN && value <= INT_MAX ? value : null;
}

export function showShiftError(shift) {
  const message = shift === null ? 'The shift must be a whole number from -2147483648 to 2147483647.' : '';
  shiftError.textContent = message;
  shiftField.setAttribute('aria-invalid', String(shift === null));
}

// Whether the settings decipher (move letters back).
export const decoding = () => decodeBox.checked;

// The shift 0..25 that deciphers what the settings encipher, as the
// candidates count: encoding by s is decoding by -s.
export function decipheringShift(shift, decode) {
  const reduced = (decode ? shift : -shift) % 26;
  return reduced < 0 ? reduced + 26 : reduced;
}

// The settings' shift as a candidate counts it, or null while it is not valid.
export function currentShift() {
  const shift = readShift();
  return shift === null ? null : decipheringShift(shift, decoding());
}

export const onSettingsChanged = (listener) => listeners.push(listener);

function settingsChanged() {
  for (const listener of listeners) listener();
}

// Deciphering with `shift`, as taking a candidate does.
export function takeShift(shift) {
  shiftField.value = String(shift);
  decodeBox.checked = true;
  settingsChanged();
}

export function startSettings() {
  shiftField.addEventListener('input', settingsChanged);
  decodeBox.addEventListener('input', settingsChanged);
}
