#pragma once
// The program's own resources: string tables, accelerator tables and the version
// resource. A program registers them at start, in place of the linker embedding them;
// the loading functions then answer as Windows does for the program's own module.

#include "Win32Types.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace win32 {

constexpr WORD LANG_ENGLISH_US = 1033;  // the language every lookup uses here

// Accelerator flags.
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FNOINVERT = 0x02;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

struct ACCEL {
    BYTE fVirt = 0;
    WORD key = 0;
    WORD cmd = 0;
};

struct VS_FIXEDFILEINFO {
    DWORD dwSignature = 0xFEEF04BD;
    DWORD dwStrucVersion = 0x00010000;
    DWORD dwFileVersionMS = 0;
    DWORD dwFileVersionLS = 0;
    DWORD dwProductVersionMS = 0;
    DWORD dwProductVersionLS = 0;
    DWORD dwFileFlagsMask = 0x3F;
    DWORD dwFileFlags = 0;
    DWORD dwFileOS = 0x40004;
    DWORD dwFileType = 1;
    DWORD dwFileSubtype = 0;
    DWORD dwFileDateMS = 0;
    DWORD dwFileDateLS = 0;
};

struct HRSRC__;
using HRSRC = HRSRC__*;
using HGLOBAL = void*;

// Raw data resources; the bytes are the program's own (compiled in) and are used in place.
void RegisterRawResource(WORD type, WORD id, const void* data, std::size_t size);
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
void* LockResource(HGLOBAL loaded);
DWORD SizeofResource(HMODULE module, HRSRC resource);

void RegisterStringTable(WORD language, const std::vector<std::pair<UINT, std::wstring>>& strings);
void RegisterAcceleratorTable(WORD id, std::vector<ACCEL> entries);
void RegisterVersionResource(const VS_FIXEDFILEINFO& info);
// Forgets every registered resource (tests start from a program without any).
void ResetResources();

// The program's own module; other names are not loaded here and give null.
HMODULE GetModuleHandleW(LPCWSTR moduleName);

// Copies the string into the buffer (cut to fit, always terminated) and returns the
// number of characters copied: 0 when the string is missing or empty.
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax);
HACCEL LoadAcceleratorsW(HINSTANCE instance, LPCWSTR tableName);
// The entries of a loaded table (empty for an unknown handle).
std::vector<ACCEL> AcceleratorEntries(HACCEL table);

inline const LPCWSTR IDC_ARROW = MAKEINTRESOURCEW(32512);
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);

// The version resource answers for the program's own file only.
DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, DWORD* handle);
BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD handle, DWORD length, void* data);
// Only the root block "\" (the fixed file information) is held.
BOOL VerQueryValueW(const void* block, LPCWSTR subBlock, void** buffer, UINT* length);

}  // namespace win32
