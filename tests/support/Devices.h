// Sources and sinks for the library's C API in tests: a device that serves an
// archive's bytes, read by position or as a stream, in pieces of a chosen
// size, and fails every read once a chosen number of bytes has been served;
// and the console's report of an opened archive, gathered in a string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "vantrel/vantrel.h"

namespace fixture {

struct Device {
    std::string bytes;
    std::size_t failAt = SIZE_MAX;  // reads at or past this offset fail
    std::size_t piece = SIZE_MAX;   // the most one read hands out
    std::size_t position = 0;       // a stream's: where the next read must start
    std::size_t reads = 0;          // calls so far
    bool wentBack = false;          // a stream was asked for an offset it had left
};

// vantrel_read_fn over a Device given as user: by position, and as a stream.
std::int64_t readDeviceAt(void* user, std::int64_t offset, void* buffer, std::size_t size);
std::int64_t readDeviceOn(void* user, std::int64_t offset, void* buffer, std::size_t size);

// Opens device with vantrel_open_reader: by position (its size known), or as
// a stream.
vantrel_status openDevice(Device& device, bool positional, vantrel_archive** archive);

// vantrel_write_fn appending to the std::string given as user.
int appendTo(void* user, const char* data, std::size_t size);

// What the console prints for an archive opened with status: the header's
// lines, then the listing, or the message of the failure that ended it.
struct Listed {
    std::string report;
    std::string message;
    vantrel_status status = VANTREL_OK;
    std::size_t banks = 0;
};

// Opens an archive with open (a call of vantrel_open_*, given where to put
// the archive), lists it as the console does, and closes it.
Listed listOpened(const std::function<vantrel_status(vantrel_archive**)>& open);

}  // namespace fixture
