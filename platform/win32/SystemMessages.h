#pragma once
// The system's texts for error codes, as FormatMessageW gives them from the system
// message table. Only the codes the programs meet are known here.

#include "Win32Types.h"

namespace win32 {

using HLOCAL = void*;

constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
constexpr WORD LANG_NEUTRAL = 0x00;
constexpr WORD SUBLANG_DEFAULT = 0x01;
constexpr DWORD ERROR_MR_MID_NOT_FOUND = 317;

inline DWORD MAKELANGID(WORD primary, WORD sub) { return static_cast<DWORD>(sub) << 10 | primary; }

// From the system table only. With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument
// is the address of an LPWSTR that receives a text to free with LocalFree; otherwise
// the text is copied into the buffer of `size` characters. Returns the characters
// written (the text ends in CR LF, as Windows has it), or 0 with the last error
// ERROR_MR_MID_NOT_FOUND for an unknown code.
DWORD FormatMessageW(DWORD flags, const void* source, DWORD messageId, DWORD languageId, LPWSTR buffer, DWORD size,
                     void* arguments);
HLOCAL LocalFree(HLOCAL memory);

}  // namespace win32
