#include "VersionCheck.h"

#include "LastError.h"

#include <array>
#include <cstdlib>
#include <sstream>
#include <string>

namespace win32 {
namespace {

// The condition of a type bit lives in three bits at the bit's index times three.
int ConditionShift(DWORD typeBit)
{
    int index = 0;
    while (typeBit > 1) {
        typeBit >>= 1;
        ++index;
    }
    return index * 3;
}

BYTE ConditionFor(DWORDLONG conditionMask, DWORD typeBit)
{
    return static_cast<BYTE>((conditionMask >> ConditionShift(typeBit)) & 0x7);
}

bool Holds(BYTE condition, int order)
{
    switch (condition) {
    case VER_EQUAL:
        return order == 0;
    case VER_GREATER:
        return order > 0;
    case VER_GREATER_EQUAL:
        return order >= 0;
    case VER_LESS:
        return order < 0;
    case VER_LESS_EQUAL:
        return order <= 0;
    default:
        return false;
    }
}

}  // namespace

WindowsVersion RunningWindowsVersion()
{
    WindowsVersion version;
    const char* text = std::getenv("MORVEL_WINDOWS_VERSION");
    if (text == nullptr || *text == '\0')
        return version;
    std::array<unsigned long, 4> parts = {0, 0, 0, 0};
    std::istringstream stream(text);
    std::string piece;
    for (std::size_t i = 0; i < parts.size() && std::getline(stream, piece, '.'); ++i) {
        char* end = nullptr;
        parts[i] = std::strtoul(piece.c_str(), &end, 10);
        if (piece.empty() || *end != '\0')
            return WindowsVersion();  // not a version: the current one stands
    }
    version.major = static_cast<DWORD>(parts[0]);
    version.minor = static_cast<DWORD>(parts[1]);
    version.servicePackMajor = static_cast<WORD>(parts[2]);
    version.servicePackMinor = static_cast<WORD>(parts[3]);
    return version;
}

ULONGLONG VerSetConditionMask(ULONGLONG conditionMask, DWORD typeMask, BYTE condition)
{
    for (DWORD bit = 1; bit <= VER_SERVICEPACKMAJOR; bit <<= 1)
        if (typeMask & bit) {
            const int shift = ConditionShift(bit);
            conditionMask = (conditionMask & ~(ULONGLONG(0x7) << shift)) | (ULONGLONG(condition & 0x7) << shift);
        }
    return conditionMask;
}

BOOL VerifyVersionInfoW(OSVERSIONINFOEXW* wanted, DWORD typeMask, DWORDLONG conditionMask)
{
    if (wanted == nullptr || typeMask == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const WindowsVersion running = RunningWindowsVersion();
    struct Field {
        DWORD bit;
        DWORD have;
        DWORD want;
    };
    const Field fields[] = {
        {VER_MAJORVERSION, running.major, wanted->dwMajorVersion},
        {VER_MINORVERSION, running.minor, wanted->dwMinorVersion},
        {VER_SERVICEPACKMAJOR, running.servicePackMajor, wanted->wServicePackMajor},
        {VER_SERVICEPACKMINOR, running.servicePackMinor, wanted->wServicePackMinor},
    };
    BYTE condition = 0;
    int order = 0;
    for (const Field& field : fields) {
        if (!(typeMask & field.bit))
            continue;
        if (condition == 0)
            condition = ConditionFor(conditionMask, field.bit);
        if (order == 0 && field.have != field.want)
            order = field.have < field.want ? -1 : 1;
    }
    if (condition == 0 || Holds(condition, order))
        return TRUE;
    SetLastError(ERROR_OLD_WIN_VERSION);
    return FALSE;
}

}  // namespace win32
