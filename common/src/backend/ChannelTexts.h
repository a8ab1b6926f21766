#pragma once
// Failure texts that both forms of the backend channel give.

namespace channel_text {
constexpr const wchar_t* kWriteFailed = L"failed to write command";
constexpr const wchar_t* kReadFailed = L"failed to read command results";
constexpr const wchar_t* kNoOutput = L"no command output";
constexpr const wchar_t* kUnparsable = L"could not parse command output";
}  // namespace channel_text
