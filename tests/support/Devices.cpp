/*
 * Feeds the library from a Device and gathers what it writes in a string. readDeviceOn adds a
 * check of the offset to readDeviceAt, which does the serving and counting. openDevice picks one
 * of the two, and listOpened runs an archive from opening to closing, skipping the later steps
 * once one fails.
 */
#include "Devices.h"

#include <algorithm>
#include <cstring>

namespace fixture {

std::int64_t readDeviceAt(void* user, std::int64_t offset, void* buffer, std::size_t size) {
    auto& device = *static_cast<Device*>(user);
    ++device.reads;
    const auto at = static_cast<std::size_t>(offset);
    if (at >= device.failAt) {
        return -1;
    }
    // With 100 bytes, failAt 50 and piece 16, a read of 64 at offset 40 ends at min(50, 100, 56) =
    // 50 and gives 10 bytes; the next one, at 50, fails.
    const auto end =
        std::min({device.failAt, device.bytes.size(), at + std::min(size, device.piece)});
    if (end <= at) {
        return 0;
    }
    std::memcpy(buffer, device.bytes.data() + at, end - at);
    return static_cast<std::int64_t>(end - at);
}

std::int64_t readDeviceOn(void* user, std::int64_t offset, void* buffer, std::size_t size) {
    auto& device = *static_cast<Device*>(user);
    // Any offset but the expected one is refused, ahead as well as behind, and is not counted in
    // reads.
    if (static_cast<std::size_t>(offset) != device.position) {
        device.wentBack = true;
        return -1;
    }
    const auto got = readDeviceAt(user, offset, buffer, size);
    device.position += got > 0 ? static_cast<std::size_t>(got) : 0;
    return got;
}

// The archive keeps reading through device after this returns, so device must outlive it.
vantrel_status openDevice(Device& device, bool positional, vantrel_archive** archive) {
    return positional
               ? vantrel_open_reader(readDeviceAt, static_cast<std::int64_t>(device.bytes.size()),
                                     &device, archive)
               : vantrel_open_reader(readDeviceOn, -1, &device, archive);
}

int appendTo(void* user, const char* data, std::size_t size) {
    static_cast<std::string*>(user)->append(data, size);
    return 0;
}

Listed listOpened(const std::function<vantrel_status(vantrel_archive**)>& open) {
    Listed listed;
    vantrel_archive* archive = nullptr;
    vantrel_status status = open(&archive);
    if (status == VANTREL_OK) {
        vantrel_write_header(archive, appendTo, &listed.report);
        status = vantrel_read_banks(archive);
    }
    if (status == VANTREL_OK) {
        status = vantrel_write_banks(archive, 0, SIZE_MAX, VANTREL_NAMES_STORED, appendTo,
                                     &listed.report);
    }
    // Taken before the close, which ends the archive's life.
    listed.banks = vantrel_archive_bank_count(archive);
    vantrel_close(archive);
    listed.message = vantrel_status_message(status);
    listed.status = status;
    return listed;
}

}  // namespace fixture
