#include "Files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <string>

#include "WideText.h"
#else
#include <unistd.h>
#endif

vantrel_status openTypedName(const char* fileName, vantrel_archive** archive) {
    const vantrel_status status = vantrel_open_file(fileName, archive);
#if defined(_WIN32)
    // The library takes no name that is not UTF-8 (EINVAL): such bytes, from
    // a pipe or a cut character, are the ANSI code page's.
    if (status == VANTREL_ERROR_OPEN && errno == EINVAL) {
        const std::string name = utf8FromCodePage(fileName);
        if (name != fileName) {
            return vantrel_open_file(name.c_str(), archive);
        }
        errno = EINVAL;
    }
#endif
    return status;
}

int standardInput() {
#if defined(_WIN32)
    return _fileno(stdin);
#else
    return STDIN_FILENO;
#endif
}

const char* systemReason(int error) {
    // The C locale's English texts: the program never sets another.
    return error == 0 ? nullptr
                      : std::strerror(error);  // NOLINT(concurrency-mt-unsafe): one thread
}
