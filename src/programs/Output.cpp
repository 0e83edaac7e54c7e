#include "Output.h"

#include <algorithm>
#include <cstring>

#include "Console.h"

namespace {

// The buffer elsewhere than a pipe: as large as the library's pieces.
constexpr std::size_t kBufferSize = std::size_t{64} * 1024;

// Writes bytes straight to the system, unless a write has failed before.
void send(Output& out, std::string_view bytes) {
    if (failed(out) || bytes.empty()) {
        return;
    }
    out.error = writeAll(out.stream, bytes.data(), bytes.size());
}

void sendHeld(Output& out) {
    send(out, std::string_view(out.held.get(), out.size));
    out.size = 0;
}

void hold(Output& out, std::string_view bytes) {
    std::memcpy(out.held.get() + out.size, bytes.data(), bytes.size());
    out.size += bytes.size();
}

// Where the last line end in the first limit bytes of bytes stands, or npos.
std::size_t lastLineEnd(std::string_view bytes, std::size_t limit) {
    return limit == 0 ? std::string_view::npos : bytes.rfind('\n', limit - 1);
}

}  // namespace

Output openOutput(std::FILE* stream) {
    Output out;
    out.stream = stream;
    out.capacity = isPipe(stream) ? kPipeAtOnce : kBufferSize;
    out.held = std::make_unique<char[]>(out.capacity);  // NOLINT(modernize-avoid-c-arrays)
    out.crlf = kTextWritesCrLf && !isTerminal(stream);
    writeAsBytes(stream);
    return out;
}

void putBytes(Output& out, std::string_view bytes) {
    while (!bytes.empty() && !failed(out)) {
        if (out.longLine) {
            // The rest of a long line goes straight out, to its end.
            const std::size_t end = bytes.find('\n');
            const std::size_t part = end == std::string_view::npos ? bytes.size() : end + 1;
            out.longLine = end == std::string_view::npos;
            send(out, bytes.substr(0, part));
            bytes.remove_prefix(part);
            continue;
        }
        const std::size_t room = out.capacity - out.size;
        if (bytes.size() <= room) {
            // Whole lines that fill half the buffer or more need no copy.
            if (out.size == 0 && bytes.back() == '\n' && 2 * bytes.size() >= out.capacity) {
                send(out, bytes);
            } else {
                hold(out, bytes);
            }
            return;
        }
        // Not all of it fits: the whole lines that do go out with what is held.
        const std::size_t end = lastLineEnd(bytes, room);
        if (end != std::string_view::npos) {
            const auto lines = bytes.substr(0, end + 1);
            if (out.size == 0) {
                send(out, lines);
            } else {
                hold(out, lines);
                sendHeld(out);
            }
            bytes.remove_prefix(lines.size());
            continue;
        }
        // No line of bytes ends within the room. Whole lines held go out, and
        // the start of the line they end before moves to the buffer's start.
        const std::size_t heldEnd =
            lastLineEnd(std::string_view(out.held.get(), out.size), out.size);
        if (heldEnd != std::string_view::npos) {
            const std::size_t start = heldEnd + 1;
            send(out, std::string_view(out.held.get(), start));
            std::memmove(out.held.get(), out.held.get() + start, out.size - start);
            out.size -= start;
            continue;
        }
        // The line that stands at the buffer's start does not fit in it.
        sendHeld(out);
        out.longLine = true;
    }
}

void putText(Output& out, std::string_view text) {
    if (!out.crlf) {
        putBytes(out, text);
        return;
    }
    for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
        putBytes(out, text.substr(0, end));
        putBytes(out, "\r\n");
        text.remove_prefix(end + 1);
    }
    putBytes(out, text);
}

bool flushOutput(Output& out) {
    sendHeld(out);
    return !failed(out);
}

int bytesTo(void* out, const char* data, std::size_t size) {
    auto& output = *static_cast<Output*>(out);
    putBytes(output, std::string_view(data, size));
    return failed(output) ? 1 : 0;
}

int textTo(void* out, const char* data, std::size_t size) {
    auto& output = *static_cast<Output*>(out);
    putText(output, std::string_view(data, size));
    return failed(output) ? 1 : 0;
}
