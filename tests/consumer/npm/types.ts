// The package's types as a project in TypeScript checks them, under --strict:
// every export, used as its documentation says, and misuses, each marked as
// an error expected, that must not type-check. It is checked, not run.
import { Archive, open, openHeader, openSync, VantrelError } from 'vantrel';
import type { Bank, FileHandleLike, Header, ReadableLike, Source, VantrelErrorCode } from 'vantrel';

export async function names(source: Source): Promise<string[]> {
  const archive: Archive = await open(source);
  try {
    const header: Header = archive.header;
    const signature: 'BIGB' = header.signature;
    const numbers: number[] = [header.version, header.bankAddress, header.unknown, archive.bankCount];
    const shown: string[] = [signature, ...numbers.map(String)];
    for (const bank of archive.banks()) {
      const { name, nameBytes, id, entries, indexOffset, indexSize, blockSize, offset, storedNameSize }: Bank = bank;
      const bytes: Uint8Array = nameBytes;
      shown.push(name, archive.screenName(bank), archive.screenName(bytes), String(id + entries + indexOffset + indexSize + blockSize + offset + storedNameSize));
    }
    const first: Bank = archive.bank(0);
    const report: Uint8Array = archive.report();
    const lines: string[] = [archive.json(), archive.json('music.big'), archive.json(new Uint8Array([0x61])),
      archive.csv(), archive.csv('music.big')];
    // @ts-expect-error: a record is read-only
    first.id = 2;
    // @ts-expect-error: so is the header
    archive.header = header;
    // @ts-expect-error: and the count
    archive.bankCount = 1;
    return [...shown, ...lines, String(report.length)];
  } finally {
    archive.close();
  }
}

export async function failure(source: Source): Promise<VantrelErrorCode | null> {
  try {
    const archive = await openHeader(source);
    const same: Archive = await archive.readBanks();
    same.close();
    return null;
  } catch (error) {
    if (!(error instanceof VantrelError)) throw error;
    const header: Header | null = error.header;
    const message: string = error.message;
    const code: VantrelErrorCode = error.code;
    const system: [number | undefined, string | undefined, string | undefined] = [error.errno, error.syscall, error.path];
    void system;
    // @ts-expect-error: the header may be missing
    const version: number = error.header.version;
    return header === null ? code : `${message}${version}` === '' ? null : code;
  }
}

declare const handle: FileHandleLike;
declare const stream: ReadableLike;
export const sources: Source[] = [
  new Uint8Array(16), new ArrayBuffer(16), new DataView(new ArrayBuffer(16)), 'music.big',
  new URL('file:///music.big'), handle, new Blob([]), new File([], 'music.big'), stream,
];

export function blocking(path: string): number {
  const archive: Archive = openSync(path);
  archive[Symbol.dispose]();
  return archive.bankCount;
}
export async function disposed(path: string): Promise<void> {
  await (await open(path))[Symbol.asyncDispose]();
}
// @ts-expect-error: openSync() reads no stream
void openSync(stream);

// @ts-expect-error: a number is no source
void open(16);
// @ts-expect-error: nor is an array of bytes
void open([0x42, 0x49, 0x47, 0x42]);
// @ts-expect-error: an Archive comes from open() or openHeader()
void new Archive();
// @ts-expect-error: a VantrelError comes from the library
void new VantrelError();
// @ts-expect-error: the codes are the library's
export const unknown: VantrelErrorCode = 'missing';
