#include "Console.h"

#include <cstdint>

#include "Locale.h"

#if (defined(__unix__) || defined(__APPLE__)) && !defined(_WIN32)
#define VANTREL_POSIX 1
#include <unistd.h>
#endif

int writeTextTo(void* stream, const char* data, std::size_t size) {
    return writeText(static_cast<std::FILE*>(stream), data, size) ? 0 : 1;
}

int writeBytesTo(void* stream, const char* data, std::size_t size) {
    return writeBytes(static_cast<std::FILE*>(stream), data, size) ? 0 : 1;
}

ListingOutput listingOutputFor(std::FILE* stream) {
    const vantrel_name_form form = nameFormFor(stream);
    if (form != VANTREL_NAMES_STORED) {
        return {form, writeTextTo};
    }
    return {kTextWritesCrLf ? VANTREL_NAMES_STORED_CRLF : VANTREL_NAMES_STORED, writeBytesTo};
}

vantrel_status writeListing(const vantrel_archive* archive, std::FILE* stream, bool& written) {
    const ListingOutput out = listingOutputFor(stream);
    const vantrel_status status =
        vantrel_write_banks(archive, 0, SIZE_MAX, out.form, out.write, stream);
    if (status == VANTREL_ERROR_IO) {
        written = false;
        return VANTREL_OK;
    }
    return status;
}

#if !defined(_WIN32)

bool isTerminal(std::FILE* stream) {
#if defined(VANTREL_POSIX)
    const int fd = fileno(stream);
    return fd >= 0 && isatty(fd) != 0;
#else
    (void)stream;
    return false;
#endif
}

bool writeText(std::FILE* stream, const char* data, std::size_t size) {
    return std::fwrite(data, 1, size, stream) == size;
}

bool writeBytes(std::FILE* stream, const char* data, std::size_t size) {
    return std::fwrite(data, 1, size, stream) == size;
}

char* readLine(char* line, int size, std::FILE* stream) {
    return std::fgets(line, size, stream);
}

#endif
