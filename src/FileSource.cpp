#include "FileSource.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>

#if defined(_WIN32)
#define VANTREL_WINDOWS 1
#include <fcntl.h>
#include <io.h>
#include "WindowsApi.h"

#include <optional>
#include <string>
#elif (defined(__unix__) || defined(__APPLE__)) && !defined(__EMSCRIPTEN__)
#define VANTREL_POSIX 1
#include <fcntl.h>
#include <poll.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace vantrel::core {

namespace {

#if defined(VANTREL_POSIX) || defined(VANTREL_WINDOWS)
// The most one read asks the system for: Windows' _read takes an unsigned
// count.
constexpr std::size_t kMostAtOnce = std::size_t{1} << 30U;
#endif

#if defined(VANTREL_POSIX)

// The size of the archive from file.start to the end, leaving the descriptor
// where it stood; -1 when it cannot be positioned or tells no size (procfs,
// sysfs and some FUSE file systems say 0 whatever they hold, and no archive
// is 0 bytes long, so such a file is read forward, as a pipe is).
std::int64_t sizeOf(const FileSource& file) {
    const off_t end = lseek(file.fd, 0, SEEK_END);
    if (end < 0 || lseek(file.fd, static_cast<off_t>(file.start), SEEK_SET) < 0) {
        return -1;
    }
    const std::int64_t size = static_cast<std::int64_t>(end) - file.start;
    return size > 0 ? size : -1;
}

std::int64_t readAt(void* user, std::int64_t offset, void* buffer, std::size_t size) {
    const auto& file = *static_cast<const FileSource*>(user);
    for (;;) {
        const auto got = pread(file.fd, buffer, std::min(size, kMostAtOnce),
                               static_cast<off_t>(file.start + offset));
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

// What the stream holds now, at least one byte, so that nothing waits on
// bytes the listing does not need yet (the writer may hold a pipe open). A
// non-blocking descriptor that holds nothing for a moment is waited on.
std::int64_t readOn(void* user, std::int64_t /*offset*/, void* buffer, std::size_t size) {
    const auto& file = *static_cast<const FileSource*>(user);
    for (;;) {
        const auto got = read(file.fd, buffer, std::min(size, kMostAtOnce));
        if (got >= 0) {
            return got;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd ready{file.fd, POLLIN, 0};
            if (poll(&ready, 1, -1) < 0 && errno != EINTR) {
                return -1;
            }
        } else if (errno != EINTR) {
            return -1;
        }
    }
}

#elif defined(VANTREL_WINDOWS)

std::int64_t sizeOf(const FileSource& file) {
    const std::int64_t end = _lseeki64(file.fd, 0, SEEK_END);
    if (end < 0 || _lseeki64(file.fd, file.start, SEEK_SET) < 0) {
        return -1;
    }
    const std::int64_t size = end - file.start;
    return size > 0 ? size : -1;
}

std::int64_t readAt(void* user, std::int64_t offset, void* buffer, std::size_t size) {
    const auto& file = *static_cast<const FileSource*>(user);
    if (_lseeki64(file.fd, file.start + offset, SEEK_SET) < 0) {
        return -1;
    }
    return _read(file.fd, buffer, static_cast<unsigned>(std::min(size, kMostAtOnce)));
}

std::int64_t readOn(void* user, std::int64_t /*offset*/, void* buffer, std::size_t size) {
    const auto& file = *static_cast<const FileSource*>(user);
    return _read(file.fd, buffer, static_cast<unsigned>(std::min(size, kMostAtOnce)));
}

// path, UTF-8, as UTF-16; nothing when it is not UTF-8, since then it names
// no file that Windows could hold.
std::optional<std::wstring> wideFromUtf8(const char* path) {
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
    if (units <= 0) {
        return std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide.data(), units);
    wide.resize(static_cast<std::size_t>(units) - 1);  // the terminator
    return wide;
}

#else

// The standard form: a FILE, positioned with fseek, whose long may be 32 bits.
std::int64_t sizeOf(const FileSource& file) {
    if (std::fseek(file.stream, 0, SEEK_END) != 0) {
        return -1;
    }
    const long end = std::ftell(file.stream);
    std::rewind(file.stream);
    return end > 0 ? end : -1;
}

std::int64_t readAt(void* user, std::int64_t offset, void* buffer, std::size_t size) {
    const auto& file = *static_cast<const FileSource*>(user);
    if (offset > static_cast<std::int64_t>(LONG_MAX) ||
        std::fseek(file.stream, static_cast<long>(offset), SEEK_SET) != 0) {
        return -1;
    }
    const std::size_t got = std::fread(buffer, 1, size, file.stream);
    return got == 0 && std::ferror(file.stream) != 0 ? -1 : static_cast<std::int64_t>(got);
}

std::int64_t readOn(void* user, std::int64_t /*offset*/, void* buffer, std::size_t size) {
    const auto& file = *static_cast<const FileSource*>(user);
    // The C library alone cannot tell what a stream holds: one byte at a
    // time waits for no byte that is not needed.
    const std::size_t got = std::fread(buffer, 1, std::min<std::size_t>(size, 1), file.stream);
    return got == 0 && std::ferror(file.stream) != 0 ? -1 : static_cast<std::int64_t>(got);
}

#endif

}  // namespace

bool openFileSource(const char* path, FileSource& file) {
#if defined(VANTREL_POSIX)
    file.fd = open(path, O_RDONLY | O_CLOEXEC);
    file.owned = file.fd >= 0;
    return file.owned;
#elif defined(VANTREL_WINDOWS)
    // Bytes that are no UTF-8 are a name Windows cannot take, as it says of
    // a name with * or ? in it: an invalid argument, not a missing file.
    const auto wide = wideFromUtf8(path);
    if (!wide) {
        errno = EINVAL;
        return false;
    }
    file.fd = _wopen(wide->c_str(), _O_RDONLY | _O_BINARY);
    file.owned = file.fd >= 0;
    return file.owned;
#else
    file.stream = std::fopen(path, "rb");
    if (file.stream != nullptr) {
        // The library's window does the buffering.
        std::setvbuf(file.stream, nullptr, _IONBF, 0);
    }
    file.owned = file.stream != nullptr;
    return file.owned;
#endif
}

bool adoptDescriptor(int fd, FileSource& file) {
#if defined(VANTREL_POSIX)
    if (fd < 0 || fcntl(fd, F_GETFD) < 0) {
        return false;
    }
    const off_t at = lseek(fd, 0, SEEK_CUR);
    file.fd = fd;
    file.start = at > 0 ? static_cast<std::int64_t>(at) : 0;
    return true;
#elif defined(VANTREL_WINDOWS)
    if (fd < 0 || _get_osfhandle(fd) == -1) {
        return false;
    }
    // An archive is bytes: no text mode between them and the reader.
    _setmode(fd, _O_BINARY);
    const std::int64_t at = _lseeki64(fd, 0, SEEK_CUR);
    file.fd = fd;
    file.start = at > 0 ? at : 0;
    return true;
#else
    (void)fd;
    (void)file;
    return false;
#endif
}

Source sourceOf(FileSource& file) {
    Source source;
    source.user = &file;
    source.size = sizeOf(file);
    source.read = source.size >= 0 ? readAt : readOn;
    return source;
}

void closeFileSource(FileSource& file) {
    if (!file.owned) {
        return;
    }
#if defined(VANTREL_POSIX)
    close(file.fd);
#elif defined(VANTREL_WINDOWS)
    _close(file.fd);
#else
    std::fclose(file.stream);
#endif
    file.owned = false;
}

}  // namespace vantrel::core
