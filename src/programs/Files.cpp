#include "Files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>

#include "WideText.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

Descriptor::~Descriptor() {
    if (owned) {
#if defined(_WIN32)
        _close(fd);
#else
        close(fd);
#endif
    }
}

int openTypedName(const char* fileName) {
#if defined(_WIN32)
    if (const auto wide = wideFromUtf8(fileName)) {
        return _wopen(wide->c_str(), _O_RDONLY | _O_BINARY);
    }
    return _open(fileName, _O_RDONLY | _O_BINARY);
#else
    return open(fileName, O_RDONLY | O_CLOEXEC);
#endif
}

int openArgument(const char* fileName) {
#if defined(_WIN32)
    const auto wide = wideFromUtf8(fileName);
    if (!wide) {
        errno = EINVAL;
        return -1;
    }
    return _wopen(wide->c_str(), _O_RDONLY | _O_BINARY);
#else
    return open(fileName, O_RDONLY | O_CLOEXEC);
#endif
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
