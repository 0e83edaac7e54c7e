// The reader's one failure type, and every message a user can see, word for
// word.
#pragma once

#include <exception>

// A failure that ends an inspection. Its text is shown exactly as it stands.
class ArchiveError final : public std::exception {
  public:
    explicit ArchiveError(const char* text) noexcept : text_(text) {}
    [[nodiscard]] const char* what() const noexcept override { return text_; }

  private:
    const char* text_;
};

inline constexpr const char* kWrongFileName = "IO Error: Wrong file name?";
inline constexpr const char* kIoError = "IO Error";
inline constexpr const char* kWrongFileType = "Error: Wrong File Type!";
inline constexpr const char* kBadBankTableAddress = "IO Error: Bad bank table address";
inline constexpr const char* kBankTableTruncated = "IO Error: Bank table is truncated";
// An undamaged table too large for this machine's memory.
inline constexpr const char* kOutOfMemory = "Error: Out of memory";
