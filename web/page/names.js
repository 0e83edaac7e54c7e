// How the table shows a bank's name: its bytes as UTF-8 text, with every
// byte that would not show as itself written \xHH (control and format
// characters, such as line breaks or a change of writing direction, and bytes
// that are not UTF-8), and a backslash written \\, so that what is shown
// always tells the stored bytes apart.
'use strict';

const hexByte = (byte) => `\\x${byte.toString(16).padStart(2, '0')}`;
const INVISIBLE = /[\p{Cc}\p{Cf}\p{Zl}\p{Zp}]/u;

// The length of the UTF-8 sequence at bytes[at], or 0 when none starts there.
function sequenceLength(bytes, at, end) {
  const lead = bytes[at];
  let length;
  let min;
  if (lead >= 0xc2 && lead <= 0xdf) [length, min] = [2, 0x80];
  else if (lead >= 0xe0 && lead <= 0xef) [length, min] = [3, 0x800];
  else if (lead >= 0xf0 && lead <= 0xf4) [length, min] = [4, 0x10000];
  else return [0, 0];
  if (at + length > end) return [0, 0];
  let point = lead & (0x7f >> length);
  for (let i = 1; i < length; i += 1) {
    const next = bytes[at + i];
    if ((next & 0xc0) !== 0x80) return [0, 0];
    point = (point << 6) | (next & 0x3f);
  }
  if (point < min || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff)) return [0, 0];
  return [length, point];
}

function shownName(bytes, start, size) {
  const end = start + size;
  let shown = '';
  for (let at = start; at < end;) {
    const byte = bytes[at];
    if (byte >= 0x20 && byte < 0x7f) {
      shown += byte === 0x5c ? '\\\\' : String.fromCharCode(byte);
      at += 1;
      continue;
    }
    const [length, point] = byte < 0x80 ? [1, byte] : sequenceLength(bytes, at, end);
    const char = length ? String.fromCodePoint(point) : '';
    if (length && !INVISIBLE.test(char)) {
      shown += char;
      at += length;
    } else {
      for (let i = 0; i < Math.max(length, 1); i += 1) shown += hexByte(bytes[at + i]);
      at += Math.max(length, 1);
    }
  }
  return shown;
}
