// Writes CaseFold.h, the simple case folding the page's filter and name sort
// use, from Unicode's CaseFolding.txt (Debian's unicode-data has it):
//   node MakeCaseFold.mjs /usr/share/unicode/CaseFolding.txt > CaseFold.h
// then clang-format -i CaseFold.h. The mappings kept are those of status C
// and S: each folds one code point to one.
import { readFileSync } from 'node:fs';

const source = readFileSync(process.argv[2], 'utf8');
const version = source.match(/^# CaseFolding-([\d.]+)\.txt/)[1];
const pairs = [];
for (const line of source.split('\n')) {
  const [code, status, mapping] = line.split('#')[0].split(';').map((part) => part.trim());
  if (status === 'C' || status === 'S') pairs.push([parseInt(code, 16), parseInt(mapping, 16)]);
}
pairs.sort((a, b) => a[0] - b[0]);
const hex = (value) => `0x${value.toString(16).toUpperCase().padStart(4, '0')}`;
process.stdout.write(`// Simple case folding (CaseFolding.txt, Unicode ${version}, status C and S),
// made by MakeCaseFold.mjs: each code point that folds, in order, with the
// one it folds to.
#pragma once

#include <array>
#include <cstdint>

namespace vantrel_page {

constexpr std::array<std::array<std::uint32_t, 2>, ${pairs.length}> kCaseFold{{
${pairs.map(([from, to]) => `{${hex(from)}, ${hex(to)}},`).join('\n')}
}};

}  // namespace vantrel_page
`);
