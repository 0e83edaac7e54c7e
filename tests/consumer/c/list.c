/* list FILE...: prints each archive's header and bank table as the console
 * vantrel prints them, through libvantrel's C API; a failure's message
 * ends its report. Exit status 1 when any archive could not be listed. */
#include <stdint.h>
#include <stdio.h>
#include <vantrel/vantrel.h>

/* The library hands its text to a function of ours: here, a FILE's. */
static int write_to(void *user, const char *data, size_t size) {
    return fwrite(data, 1, size, (FILE *)user) == size ? 0 : 1;
}

static int list(const char *path) {
    vantrel_archive *archive = NULL;
    /* Opening reads and checks the 16-byte header alone. */
    vantrel_status status = vantrel_open_file(path, &archive);
    if (status == VANTREL_OK) {
        const vantrel_header *header = vantrel_archive_header(archive);
        fprintf(stderr, "%s: version %ld, bank table at %ld\n", path, (long)header->version,
                (long)header->bank_address);
        vantrel_write_header(archive, write_to, stdout);
        /* Then the whole bank table, or none of it. */
        status = vantrel_read_banks(archive);
    }
    if (status == VANTREL_OK) {
        /* The records, copied out a few at a time. */
        vantrel_bank banks[64];
        size_t first = 0;
        size_t got;
        long long entries = 0;
        while ((got = vantrel_archive_banks(archive, first, 64, banks)) > 0) {
            size_t index;
            for (index = 0; index < got; ++index) {
                entries += banks[index].entries;
            }
            first += got;
        }
        fprintf(stderr, "%s: %zu banks, %lld entries in all\n", path, first, entries);
        vantrel_write_banks(archive, 0, SIZE_MAX, VANTREL_NAMES_STORED, write_to, stdout);
    } else {
        /* The console's own words for what went wrong. */
        fputs(vantrel_status_message(status), stdout);
        fprintf(stderr, "%s: %s\n", path, vantrel_status_name(status));
    }
    vantrel_close(archive); /* null is allowed */
    return status == VANTREL_OK ? 0 : 1;
}

int main(int argc, char **argv) {
    int status = 0;
    int index;
    for (index = 1; index < argc; ++index) {
        if (list(argv[index]) != 0) {
            status = 1;
        }
    }
    return fflush(stdout) == 0 ? status : 1;
}
