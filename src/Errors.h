// The reader's one failure type, and every message a user can see, word for
// word.
#pragma once

#include <exception>

#include "vantrel/vantrel.h"

namespace vantrel::core {

inline constexpr const char* kWrongFileName = "IO Error: Wrong file name?";
inline constexpr const char* kIoError = "IO Error";
inline constexpr const char* kWrongFileType = "Error: Wrong File Type!";
inline constexpr const char* kBadBankTableAddress = "IO Error: Bad bank table address";
inline constexpr const char* kBankTableTruncated = "IO Error: Bank table is truncated";
// An undamaged table too large for this machine's memory.
inline constexpr const char* kOutOfMemory = "Error: Out of memory";
// A caller's mistake: a null pointer where one is needed, or a call the
// archive is not ready for.
inline constexpr const char* kInvalidArgument = "Error: Invalid argument";

// The message of each status; the argument's for a value that is none.
constexpr const char* statusMessage(vantrel_status status) noexcept {
    switch (status) {
        case VANTREL_OK:
            return "";
        case VANTREL_ERROR_OPEN:
            return kWrongFileName;
        case VANTREL_ERROR_IO:
            return kIoError;
        case VANTREL_ERROR_NOT_BIGB:
            return kWrongFileType;
        case VANTREL_ERROR_BAD_TABLE_ADDRESS:
            return kBadBankTableAddress;
        case VANTREL_ERROR_TABLE_TRUNCATED:
            return kBankTableTruncated;
        case VANTREL_ERROR_OUT_OF_MEMORY:
            return kOutOfMemory;
        case VANTREL_ERROR_ARGUMENT:
            break;
    }
    return kInvalidArgument;
}

// The stable name of each status, which scripts see; the argument's for a
// value that is none.
constexpr const char* statusName(vantrel_status status) noexcept {
    switch (status) {
        case VANTREL_OK:
            return "ok";
        case VANTREL_ERROR_OPEN:
            return "open";
        case VANTREL_ERROR_IO:
            return "io";
        case VANTREL_ERROR_NOT_BIGB:
            return "not_bigb";
        case VANTREL_ERROR_BAD_TABLE_ADDRESS:
            return "bad_table_address";
        case VANTREL_ERROR_TABLE_TRUNCATED:
            return "table_truncated";
        case VANTREL_ERROR_OUT_OF_MEMORY:
            return "out_of_memory";
        case VANTREL_ERROR_ARGUMENT:
            break;
    }
    return "argument";
}

// A failure that ends an inspection: its status, whose message is shown
// exactly as it stands, and the system's reason for it (an errno value), or
// 0 when the system gave none.
class ArchiveError final : public std::exception {
  public:
    explicit ArchiveError(vantrel_status status, int reason = 0) noexcept
        : status_(status), reason_(reason) {}
    [[nodiscard]] const char* what() const noexcept override { return statusMessage(status_); }
    [[nodiscard]] vantrel_status status() const noexcept { return status_; }
    [[nodiscard]] int reason() const noexcept { return reason_; }

  private:
    vantrel_status status_;
    int reason_;
};

}  // namespace vantrel::core
