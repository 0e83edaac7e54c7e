// The checks a user of the package would make, alike in Node and in a
// browser's worker: an archive opened through the package gives what the
// programs give for it. For an archive that lists, its JSON line is
// vantrel-list --json's, each record that of the line, and its report the
// console's, byte for byte; for one that does not, the failure's message is
// vantrel-list's, and its header and report, where the header was read, the
// console's. Each check returns the problems it found, none when all is well.
//   expected: { file, json (vantrel-list --json's line), report (the console's, bytes) }
const CODES = ['open', 'io', 'not_bigb', 'bad_table_address', 'table_truncated', 'out_of_memory', 'argument'];

const hex = (bytes) => Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
const same = (a, b) => a.length === b.length && a.every((byte, at) => byte === b[at]);

// A bank as the JSON line gives it: the record's fields, and the name's
// stored bytes (its hex when they are not UTF-8).
function fromJson(bank) {
  return {
    name: bank.name,
    nameBytes: bank.name_hex ?? hex(new TextEncoder().encode(bank.name)),
    id: bank.id,
    entries: bank.entries,
    indexOffset: bank.index_offset,
    indexSize: bank.index_size,
    blockSize: bank.block_size,
  };
}
// The JSON has no entry offsets: those are checked against each other.
const asJsonGives = ({ offset, storedNameSize, ...bank }) => ({ ...bank, nameBytes: hex(bank.nameBytes) });

function compare(problems, what, got, want) {
  const [a, b] = [JSON.stringify(got), JSON.stringify(want)];
  if (a !== b) problems.push(`${what}: ${a.slice(0, 300)}, not ${b.slice(0, 300)}`);
}

async function listed(vantrel, source, expected, problems) {
  const line = JSON.parse(expected.json);
  const archive = await vantrel.open(source);
  try {
    if (archive.json(expected.file) !== expected.json) problems.push('json() is not vantrel-list --json\'s line');
    compare(problems, 'header', archive.header, {
      signature: line.signature, version: line.version, bankAddress: line.bank_address, unknown: line.unknown,
    });
    compare(problems, 'bankCount', archive.bankCount, line.banks.length);
    let index = 0;
    // Each entry starts where the one before ends, the first after the count.
    let offset = line.bank_address + 4;
    for (const bank of archive.banks()) {
      const { length } = bank.nameBytes;
      if (bank.offset !== offset || bank.storedNameSize < length || (length < 50 && bank.storedNameSize !== length)) {
        compare(problems, `bank ${index}'s entry`, [bank.offset, bank.storedNameSize], [offset, length]);
        break;
      }
      offset += bank.storedNameSize + 22;
      const want = fromJson(line.banks[index]);
      const got = asJsonGives(bank);
      if (JSON.stringify(got) !== JSON.stringify(want)) {
        compare(problems, `bank ${index}`, got, want);
        break;
      }
      index += 1;
    }
    compare(problems, 'banks()', index, line.banks.length);
    // Back to the first, once the last has been made.
    if (line.banks.length > 0) compare(problems, 'bank(0)', asJsonGives(archive.bank(0)), fromJson(line.banks[0]));
    if (!same(archive.report(), expected.report)) problems.push('report() is not the console\'s report');
  } finally {
    archive.close();
  }
}

async function refused(vantrel, source, expected, problems) {
  const { error: message } = JSON.parse(expected.json);
  const failure = await vantrel.open(source).then(() => null, (error) => error);
  if (!(failure instanceof vantrel.VantrelError)) {
    problems.push(`open() gave ${failure}, not a VantrelError`);
    return;
  }
  if (failure.message !== message) problems.push(`message ${failure.message}, not ${message}`);
  if (!CODES.includes(failure.code)) problems.push(`code ${failure.code}`);
  // The same failure, from the header's archive: its report is the console's.
  let archive = null;
  try {
    archive = await vantrel.openHeader(source);
  } catch (error) {
    compare(problems, 'a failure at the header', [error.code, error.message, error.header],
      [failure.code, failure.message, null]);
    compare(problems, 'the console\'s report of a failure at the header', message, new TextDecoder().decode(expected.report));
    return;
  }
  try {
    const later = await archive.readBanks().then(() => null, (error) => error);
    compare(problems, 'readBanks()', [later?.code, later?.message, later?.header],
      [failure.code, failure.message, failure.header]);
    compare(problems, 'the failure\'s header', failure.header, archive.header);
    if (!same(archive.report(), expected.report)) problems.push('report() is not the console\'s report');
    if (archive.json(expected.file) !== expected.json) problems.push('json() is not vantrel-list --json\'s line');
  } finally {
    archive.close();
  }
}

// The problems with source, the archive that expected tells of.
export async function checkArchive(vantrel, source, expected) {
  const problems = [];
  try {
    await ('error' in JSON.parse(expected.json) ? refused : listed)(vantrel, source, expected, problems);
  } catch (error) {
    problems.push(`it threw ${error?.stack ?? error}`);
  }
  return problems;
}

// The problems with the names of the hostile archive at source against the
// name rules' table (screen_names.tsv's text, a name a line, in table order,
// its columns the hex of the stored name, its form on a screen that takes
// UTF-8, on one that does not, and in JSON): each bank's nameBytes are the
// stored name's first 50 bytes, its screenName() the UTF-8 screen form and
// its name the JSON text.
export async function checkNames(vantrel, source, table) {
  const rows = table.trim().split('\n').map((line) => line.split('\t'));
  const problems = [];
  const archive = await vantrel.open(source);
  const banks = [...archive.banks()];
  const utf8 = (bytes) => hex(new TextEncoder().encode(bytes));
  compare(problems, 'stored names', banks.map((bank) => hex(bank.nameBytes)), rows.map(([stored]) => stored.slice(0, 100)));
  compare(problems, 'screen forms', banks.map((bank) => utf8(archive.screenName(bank))), rows.map((row) => row[1]));
  compare(problems, 'JSON names', banks.map((bank) => utf8(bank.name)), rows.map((row) => row[3]));
  archive.close();
  return problems;
}
