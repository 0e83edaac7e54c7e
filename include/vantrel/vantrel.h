/*
 * vantrel.h: the Vantrel reader's C API.
 *
 * Vantrel reads BIGB archives: it checks the 16-byte header, then reads the
 * bank table the header points to. It only reads.
 *
 *     vantrel_archive* archive = NULL;
 *     if (vantrel_open_file("music.big", &archive) == VANTREL_OK &&
 *         vantrel_read_banks(archive) == VANTREL_OK) {
 *         ... vantrel_archive_header(archive), vantrel_archive_banks(...) ...
 *     }
 *     vantrel_close(archive);
 *
 * Rules that hold for every function:
 * - No function ends the process, throws, or prints anything of its own.
 *   Each failure is a status; vantrel_status_message gives the message the
 *   console prints for it, word for word.
 * - Memory that runs out is VANTREL_ERROR_OUT_OF_MEMORY, from whichever call
 *   ran out of it.
 * - When opening or reading the table fails, errno holds the system's reason
 *   where the system gave one: a file or descriptor that cannot be opened
 *   or read (for a read function, what it left in errno when it returned
 *   -1). Where the system gave none (too short, not BIGB, a damaged table,
 *   out of memory), errno is 0. VANTREL_ERROR_ARGUMENT leaves errno alone.
 * - An archive may be used from one thread at a time; different archives may
 *   be used from different threads at once.
 * - Everything an archive hands out (its header, its banks' names) stays
 *   valid until vantrel_close. What it reads from is needed only until its
 *   table has been read.
 * - Callbacks must return to the library: they may not throw or longjmp.
 * - A value of an enum parameter that is none of its enum's (a form that a
 *   later version adds, say) is VANTREL_ERROR_ARGUMENT; the functions that
 *   give no status say what they do with it.
 *
 * This header is C99 and may be included from C++11 or later. Nothing else
 * needs to be included for it.
 */
#ifndef VANTREL_VANTREL_H
#define VANTREL_VANTREL_H

#include <stddef.h>
#include <stdint.h>

/* The library's version. Within one major version, a program built against
 * an older minor version links and runs against a newer one. */
#define VANTREL_VERSION_MAJOR 1
#define VANTREL_VERSION_MINOR 1
#define VANTREL_VERSION_PATCH 0
#define VANTREL_VERSION_STRING "1.1.0"

/* What the shared library exports. On Windows the DLL's exports are listed
 * for its linker, so that a program linked with the static library exports
 * nothing. */
#if defined(VANTREL_BUILDING_LIBRARY) && !defined(_WIN32)
#define VANTREL_API __attribute__((visibility("default")))
#else
#define VANTREL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The library's own version, "1.1.0": the one it was built as, which may be
 * newer than VANTREL_VERSION_STRING of the header a program was built with. */
VANTREL_API const char* vantrel_version(void);

/* What a call came to. Each failure has the console's message and a stable
 * lower-case name. */
typedef enum vantrel_status {
    VANTREL_OK = 0,
    VANTREL_ERROR_OPEN,              /* "IO Error: Wrong file name?"        open   */
    VANTREL_ERROR_IO,                /* "IO Error"                          io     */
    VANTREL_ERROR_NOT_BIGB,          /* "Error: Wrong File Type!"           not_bigb */
    VANTREL_ERROR_BAD_TABLE_ADDRESS, /* "IO Error: Bad bank table address"  bad_table_address */
    VANTREL_ERROR_TABLE_TRUNCATED,   /* "IO Error: Bank table is truncated" table_truncated */
    VANTREL_ERROR_OUT_OF_MEMORY,     /* "Error: Out of memory"              out_of_memory */
    VANTREL_ERROR_ARGUMENT           /* a null pointer where one is needed, or a
                                        call the archive is not ready for: argument */
} vantrel_status;

/* The console's message for status: "" for VANTREL_OK. Any other value gives
 * the message of VANTREL_ERROR_ARGUMENT. Never null. */
VANTREL_API const char* vantrel_status_message(vantrel_status status);

/* The stable name of status: "ok", "open", "io", "not_bigb",
 * "bad_table_address", "table_truncated", "out_of_memory" or "argument".
 * Any other value gives "argument". Never null. */
VANTREL_API const char* vantrel_status_name(vantrel_status status);

/* One archive, opened. */
typedef struct vantrel_archive vantrel_archive;

/* The header: 16 bytes at offset 0, every integer as stored (32-bit signed,
 * little-endian). signature holds "BIGB", without a terminator. */
typedef struct vantrel_header {
    char signature[4];
    int32_t version;
    int32_t bank_address;
    int32_t unknown;
} vantrel_header;

/* One bank of the table, in table order. name is the kept name: at most 50
 * bytes of the stored name, NUL-terminated (name_size bytes before the
 * terminator), as stored, in no particular character set; it stays valid
 * until the archive is closed. index_size is read but not listed by the
 * console. */
typedef struct vantrel_bank {
    const char* name;
    size_t name_size;
    int32_t id;
    int32_t entries;
    int32_t index_offset;
    int32_t index_size;
    int32_t block_size;
} vantrel_bank;

/*
 * Opening reads the 16-byte header and checks it: at least 16 bytes
 * (VANTREL_ERROR_IO), then the signature (VANTREL_ERROR_NOT_BIGB). The bank
 * table is read later, by vantrel_read_banks, so that a caller can show the
 * header before a large table has arrived.
 *
 * On success *archive is set. On failure it is set to null and the status
 * says why. A null archive pointer is VANTREL_ERROR_ARGUMENT.
 */

/* Opens the file at path: bytes on POSIX systems, UTF-8 on Windows. A file
 * that cannot be positioned (a named pipe, say) is read forward, as a stream.
 * A file that cannot be opened is VANTREL_ERROR_OPEN, with errno as the
 * system left it. */
VANTREL_API vantrel_status vantrel_open_file(const char* path, vantrel_archive** archive);

/* Opens an open file descriptor, which stays the caller's: it is not closed,
 * and must stay open until the table has been read (vantrel_read_banks) or
 * the archive closed. The archive starts where the descriptor stands, and
 * its offsets count from there. A descriptor that cannot be positioned (a
 * pipe, a terminal) is read forward; one that is non-blocking is waited on
 * when it has nothing for a moment. A value that is
 * no open descriptor (the -1 of a failed open, say) is VANTREL_ERROR_OPEN,
 * with errno as the caller's open left it. On Windows the descriptor is one
 * of the C runtime the library was built with, and is switched to binary
 * mode. A host without descriptors (WebAssembly) gives VANTREL_ERROR_OPEN. */
VANTREL_API vantrel_status vantrel_open_fd(int fd, vantrel_archive** archive);

/* Opens size bytes at data, which are not copied: they must stay unchanged
 * and in place until the table has been read (vantrel_read_banks) or the
 * archive closed. */
VANTREL_API vantrel_status vantrel_open_memory(const void* data, size_t size,
                                               vantrel_archive** archive);

/* Reads size bytes of the source at offset into buffer. Returns the number of
 * bytes copied, from 1 to size; 0 only at the end of the source; -1 for a
 * read error. It may return fewer than size: a stream should return what has
 * arrived rather than wait for all of it. */
typedef int64_t (*vantrel_read_fn)(void* user, int64_t offset, void* buffer, size_t size);

/* Opens a source of size bytes read through read, which is given user. A size
 * of -1 means that the size is unknown: the source is a stream, read forward
 * only, so that the offsets asked for never go back, and a table that starts
 * inside the 16 header bytes is read from the header bytes already held.
 * A stream lists exactly what the same bytes in a file list, however they are
 * split into reads. Any other negative size, or a null read, is
 * VANTREL_ERROR_ARGUMENT. read may be called until the table has been read
 * (vantrel_read_banks) or the archive closed. */
VANTREL_API vantrel_status vantrel_open_reader(vantrel_read_fn read, int64_t size, void* user,
                                               vantrel_archive** archive);

/* Reads the whole bank table at the header's bank address. A damaged table
 * gives VANTREL_ERROR_BAD_TABLE_ADDRESS (the count cannot be read there),
 * VANTREL_ERROR_TABLE_TRUNCATED (the source ends inside the table, or cannot
 * hold as many banks as the count says) or VANTREL_ERROR_IO (a read error),
 * and no partial table: after a failure the bank count is 0. A table too
 * large for memory is VANTREL_ERROR_OUT_OF_MEMORY. A second call returns
 * what the first did, reading nothing.
 *
 * Once it has returned, the archive reads nothing more, whatever it came to:
 * it has closed a file that vantrel_open_file opened, and the bytes given to
 * vantrel_open_memory, a descriptor given to vantrel_open_fd and a reader and
 * its user may go; the records stay until vantrel_close. */
VANTREL_API vantrel_status vantrel_read_banks(vantrel_archive* archive);

/* The header, valid until the archive is closed; null for a null archive. */
VANTREL_API const vantrel_header* vantrel_archive_header(const vantrel_archive* archive);

/* The number of banks in the table: 0 until the table has been read, after a
 * failure to read it, for a count of 0 or less, and for a null archive. */
VANTREL_API size_t vantrel_archive_bank_count(const vantrel_archive* archive);

/* Copies up to count banks, from bank first on, into out, and returns how
 * many it copied: none when first is at or past the bank count. out may be
 * null only when count is 0. */
VANTREL_API size_t vantrel_archive_banks(const vantrel_archive* archive, size_t first, size_t count,
                                         vantrel_bank* out);

/* Where one bank's entry stands in the archive. offset is the entry's first
 * byte (its name's), counted from the start of the archive as the header's
 * bank address is. stored_name_size is the number of the name's bytes as
 * stored, before the 50-byte cut: name_size of vantrel_bank when the name
 * has at most 50 bytes, more when it was cut. The entry takes
 * stored_name_size + 22 bytes: the name, its terminator, one skipped byte
 * and the five 4-byte fields, id first, at offset + stored_name_size + 2. */
typedef struct vantrel_bank_entry {
    int64_t offset;
    int64_t stored_name_size;
} vantrel_bank_entry;

/* Copies the entries of up to count banks, from bank first on, into out, as
 * vantrel_archive_banks copies the banks, and returns how many it copied.
 * The reader notes them as it reads the table; nothing is read again. */
VANTREL_API size_t vantrel_archive_bank_entries(const vantrel_archive* archive, size_t first,
                                                size_t count, vantrel_bank_entry* out);

/* Closes the archive and frees everything it holds; null is allowed. */
VANTREL_API void vantrel_close(vantrel_archive* archive);

/*
 * Writing what the programs write. The text goes through write, given user,
 * in pieces of up to 64 KiB that each end at a line end where they can. No
 * FILE* crosses the API: a library and its caller may have different C
 * runtimes.
 */

/* Writes size bytes at data. Returns 0 when they were all written; anything
 * else stops the writing, and the function that called it returns
 * VANTREL_ERROR_IO. */
typedef int (*vantrel_write_fn)(void* user, const char* data, size_t size);

/* How a listing writes bank names. */
typedef enum vantrel_name_form {
    /* As stored, every byte: for a pipe or a file. */
    VANTREL_NAMES_STORED,
    /* The screen form for a screen that takes UTF-8: each valid character
     * as itself, unless it could drive or disguise the screen (a control,
     * general category Cc; a format character, Cf; the line or paragraph
     * separator, U+2028 and U+2029; or a default-ignorable code point, all
     * as Unicode 15.0.0 has them); every other byte as \xhh, and a
     * backslash as \\. */
    VANTREL_NAMES_SCREEN_UTF8,
    /* The screen form for any other screen: printable ASCII as itself, every
     * other byte as \xhh, and a backslash as \\. */
    VANTREL_NAMES_SCREEN_BYTES,
    /* As stored, with each line end of the listing's own written as CR LF,
     * as a Windows text stream writes it, while a name keeps its bytes: for
     * a Windows host that writes the listing to a file or a pipe as bytes. */
    VANTREL_NAMES_STORED_CRLF
} vantrel_name_form;

/* The console's two header lines, each ending in a line break:
 * "BIGB\t\t\t\tVersion: V\nBank Address: A\t\tUnknown: U\n". */
VANTREL_API vantrel_status vantrel_write_header(const vantrel_archive* archive,
                                                vantrel_write_fn write, void* user);

/* The console's listing of banks first to first + count - 1 (those that
 * exist): the trace line "\nRETURNING FROM FUNCTION\n" first when first is
 * 0, then each bank's seven-line block, with names in form. The table must
 * have been read (VANTREL_ERROR_ARGUMENT otherwise). */
VANTREL_API vantrel_status vantrel_write_banks(const vantrel_archive* archive, size_t first,
                                               size_t count, vantrel_name_form form,
                                               vantrel_write_fn write, void* user);

/* The JSON line that vantrel-list --json prints for the archive, read from
 * the file named by file_size bytes at file (which may be null when
 * file_size is 0), ending in a line feed. Once the table has been read, the
 * archive's records:
 *   {"file": F, "signature": "BIGB", "version": N, "bank_address": N,
 *    "unknown": N, "bank_count": N, "banks": [{"name": S, "id": N,
 *    "entries": N, "index_offset": N, "index_size": N, "block_size": N},
 *    ...]}
 * When reading the table failed, the error object that
 * vantrel_write_json_error writes for that failure, with the header's
 * fields and no reason. Before the table has been read,
 * VANTREL_ERROR_ARGUMENT. A string that is not valid UTF-8 has each
 * offending byte as U+FFFD, and its object also holds its bytes in hex
 * ("file_hex", "name_hex"); the characters that the screen form escapes
 * (controls, format characters, the line and paragraph separators and the
 * default-ignorable code points) are written as \uXXXX, never raw.
 * Nothing is written when memory runs out: no part of a line. */
VANTREL_API vantrel_status vantrel_write_json(const vantrel_archive* archive, const char* file,
                                              size_t file_size, vantrel_write_fn write, void* user);

/* What the JSON lines for an archive hold. */
typedef enum vantrel_json_layout {
    /* The one line of vantrel_write_json. */
    VANTREL_JSON_WHOLE,
    /* That line without "banks": the header's fields and "bank_count". The
     * whole table has been read and checked all the same. */
    VANTREL_JSON_HEADER,
    /* The line of VANTREL_JSON_HEADER, then one line for each bank, in
     * table order, I counting from 0:
     *   {"file": F, "bank": I, "name": S, "id": N, "entries": N,
     *    "index_offset": N, "index_size": N, "block_size": N} */
    VANTREL_JSON_PER_BANK
} vantrel_json_layout;

/* The JSON lines for the archive in layout, each ending in a line feed; the
 * rest as vantrel_write_json, whose line this is with VANTREL_JSON_WHOLE
 * and VANTREL_NAMES_STORED. A failed table gives its error object alone, in
 * every layout. form says where the lines go: VANTREL_NAMES_SCREEN_BYTES,
 * a screen that takes no UTF-8, has every character above U+007F written
 * as \uXXXX (a surrogate pair beyond U+FFFF), so that the lines hold
 * nothing but printable ASCII; any other form writes them as UTF-8. */
VANTREL_API vantrel_status vantrel_write_json_as(const vantrel_archive* archive, const char* file,
                                                 size_t file_size, vantrel_json_layout layout,
                                                 vantrel_name_form form, vantrel_write_fn write,
                                                 void* user);

/* The JSON line for a file that could not be listed, failure being the
 * status that opening or reading it gave:
 *   {"file": F, "error": MESSAGE, "code": CODE, "reason": REASON}
 * MESSAGE is vantrel_status_message(failure) and CODE
 * vantrel_status_name(failure). REASON is reason, the system's text for
 * the failure (strerror's, say), and is left out when reason is null. When
 * archive is not null (it was opened, and reading its table failed), the
 * header's fields stand between "file" and "error", as in the listing:
 * "signature", "version", "bank_address" and "unknown". form as in
 * vantrel_write_json_as. The line is written through a block no larger
 * than it needs, so that it can still be written when memory runs short.
 * A failure of VANTREL_OK is VANTREL_ERROR_ARGUMENT. */
VANTREL_API vantrel_status vantrel_write_json_error(const vantrel_archive* archive,
                                                    const char* file, size_t file_size,
                                                    vantrel_status failure, const char* reason,
                                                    vantrel_name_form form, vantrel_write_fn write,
                                                    void* user);

/*
 * CSV (RFC 4180), one row for each bank, for a spreadsheet or a script:
 *   file,bank,name,name_hex,id,entries,index_offset,index_size,block_size
 * Each row ends in CR LF, on every host. bank counts from 0 in table order;
 * the numbers are signed decimals, as stored. file and name are UTF-8, each
 * byte that is not valid UTF-8 written as U+FFFD, and name_hex holds the
 * kept name's bytes in lower-case hex when they are not valid UTF-8, and is
 * empty otherwise; these fields agree with vantrel_write_json's. A file or
 * name that starts with =, +, -, @, a tab or a carriage return, which a
 * spreadsheet would take for a formula, is written with an apostrophe
 * before it; name_hex keeps the exact bytes. A field holding a comma, a
 * double quote, a carriage return or a line feed is quoted, each double
 * quote doubled.
 */

/* The header row, the CSV's first line: once for a whole CSV, however many
 * archives its rows come from. */
VANTREL_API vantrel_status vantrel_write_csv_header(vantrel_write_fn write, void* user);

/* One row for each bank of the archive, read from the file named by
 * file_size bytes at file (which may be null when file_size is 0); no row
 * for an empty table. The table must have been read, and read without
 * failure (VANTREL_ERROR_ARGUMENT otherwise): a file that could not be
 * listed has no row. form says where the rows go: VANTREL_NAMES_STORED and
 * VANTREL_NAMES_STORED_CRLF write the characters as they are, for a file or
 * a pipe; a screen form writes file and name in their screen form (see
 * vantrel_name_form), so that nothing in them can drive the screen, and
 * name_hex as always. Nothing is written when memory runs out: no part of
 * a row. */
VANTREL_API vantrel_status vantrel_write_csv(const vantrel_archive* archive, const char* file,
                                             size_t file_size, vantrel_name_form form,
                                             vantrel_write_fn write, void* user);

/* Writes the size bytes at bytes in form to out, which must hold
 * 4 * size + 1 bytes, followed by a terminator, and returns the number of
 * bytes written before the terminator. In VANTREL_NAMES_STORED and
 * VANTREL_NAMES_STORED_CRLF the bytes are copied as they are; a form that is
 * none of these writes the terminator alone, and gives 0. */
VANTREL_API size_t vantrel_screen_name(const char* bytes, size_t size, vantrel_name_form form,
                                       char* out);

/* Writes the size bytes at bytes in form through write, given user: the
 * text that vantrel_screen_name gives, in pieces that each end at a whole
 * character, so that a name of any length (a file's, say) needs no memory.
 * Returns VANTREL_ERROR_IO when a write fails. */
VANTREL_API vantrel_status vantrel_write_screen_name(const char* bytes, size_t size,
                                                     vantrel_name_form form, vantrel_write_fn write,
                                                     void* user);

#ifdef __cplusplus
}
#endif

#endif /* VANTREL_VANTREL_H */
