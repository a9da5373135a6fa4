// SPDX-License-Identifier: MIT
// Test oracle: reads QR symbols with jsQR from grey images (binary PGM, P5,
// one after another in the file named by the argument) and prints one line
// per image:
//   none
//   found <version> <hex of the data bytes> <chunks>
// where <chunks> lists, comma-separated, each chunk that jsQR reports:
// numeric, alphanumeric, byte or kanji with its length in characters or
// bytes (byte:5), eci with its designator (eci:26), or "-" for none.
// The module's folder comes from JSQR_MODULE.
'use strict';
const fs = require('fs');
const jsQR = require(process.env.JSQR_MODULE).default || require(process.env.JSQR_MODULE);

const file = fs.readFileSync(process.argv[2]);
let at = 0;
// One header field: skip white space and comments, read up to white space.
function field() {
  for (;;) {
    while (at < file.length && /\s/.test(String.fromCharCode(file[at]))) at++;
    if (file[at] !== 0x23) break;
    while (at < file.length && file[at] !== 0x0a) at++;
  }
  const start = at;
  while (at < file.length && !/\s/.test(String.fromCharCode(file[at]))) at++;
  return file.toString('latin1', start, at);
}
const hex = (bytes) => Buffer.from(bytes).toString('hex');
const lines = [];
while (at < file.length) {
  if (field() !== 'P5') throw new Error('not a binary PGM at byte ' + at);
  const width = Number(field()), height = Number(field()), maxval = Number(field());
  at++;  // the single white-space character before the pixels
  if (maxval !== 255) throw new Error('PGM maxval must be 255');
  const rgba = new Uint8ClampedArray(width * height * 4);
  for (let i = 0; i < width * height; i++) {
    rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = file[at + i];
    rgba[4 * i + 3] = 255;
  }
  at += width * height;
  const code = jsQR(rgba, width, height, {inversionAttempts: 'dontInvert'});
  if (!code) {
    lines.push('none');
    continue;
  }
  const chunks = code.chunks.map((c) => c.type === 'eci' ? 'eci:' + c.assignmentNumber
                                       : c.type + ':' + (c.bytes ? c.bytes.length : c.text.length));
  lines.push(['found', code.version, hex(code.binaryData) || '-', chunks.join(',') || '-'].join(' '));
}
process.stdout.write(lines.join('\n') + '\n');
