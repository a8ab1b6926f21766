#pragma once
// GetFileAttributesW: whether a path can be read and whether it is a folder. Links are
// followed, as Windows follows them for this call.

#include "Win32Types.h"

namespace win32 {

constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;

// INVALID_FILE_ATTRIBUTES, with the last error set, when the path cannot be read.
DWORD GetFileAttributesW(LPCWSTR fileName);

}  // namespace win32
