/*
 * Answers VerifyVersionInfoW against a running version read from the MORVEL_WINDOWS_VERSION
 * environment variable, falling back to the WindowsVersion defaults. ReadWindowsVersion parses the
 * text. RunningWindowsVersion and WindowsVersionProblem each read the variable again on every
 * call. VerSetConditionMask packs a three-bit condition for each type bit, and VerifyVersionInfoW
 * unpacks it, comparing major, minor and the service pack numbers as one ordered version.
 */
#include "VersionCheck.h"

#include "LastError.h"
#include "SettingValue.h"

#include <cstdlib>
#include <iterator>
#include <limits>

namespace win32 {
namespace {

// The condition of a type bit lives in three bits at the bit's index times three.
int ConditionShift(DWORD typeBit)
{
    // VER_MAJORVERSION (0x02) has index 1, so its condition sits at shift 3. VER_SERVICEPACKMAJOR
    // (0x20) sits at shift 15.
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

// The variable's text; empty when it is not set.
std::string WindowsVersionText()
{
    const char* text = std::getenv(kWindowsVersionVariable);
    return text == nullptr ? "" : text;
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

std::optional<WindowsVersion> ReadWindowsVersion(const std::string& text)
{
    // What the fields hold: major and minor, then the service pack's two.
    constexpr unsigned long long kMost[] = {std::numeric_limits<DWORD>::max(), std::numeric_limits<DWORD>::max(),
                                            std::numeric_limits<WORD>::max(), std::numeric_limits<WORD>::max()};
    unsigned long long parts[] = {0, 0, 0, 0};
    size_t start = 0;
    for (size_t i = 0;; ++i) {
        const size_t dot = text.find('.', start);
        // Each part must read as a whole number from 0 up to its field's most. Any part that is
        // refused, such as one too large for a WORD service pack field, gives nothing.
        const std::optional<unsigned long long> part = settings::ReadWholeNumber(
            text.substr(start, dot == std::string::npos ? std::string::npos : dot - start), 0, kMost[i]);
        if (!part)
            return std::nullopt;
        parts[i] = *part;
        if (dot == std::string::npos)
            break;
        // A fifth part is refused: "1.2.3.4.5" stops here at its fourth dot, so kMost is never
        // indexed past its end.
        if (i + 1 == std::size(parts))
            return std::nullopt;
        start = dot + 1;
    }
    WindowsVersion version;
    version.major = static_cast<DWORD>(parts[0]);
    version.minor = static_cast<DWORD>(parts[1]);
    version.servicePackMajor = static_cast<WORD>(parts[2]);
    version.servicePackMinor = static_cast<WORD>(parts[3]);
    return version;
}

WindowsVersion RunningWindowsVersion()
{
    // An unset or unreadable variable gives the defaults, 10.0.0.0.
    return ReadWindowsVersion(WindowsVersionText()).value_or(WindowsVersion());
}

std::string WindowsVersionProblem()
{
    const std::string text = WindowsVersionText();
    if (text.empty() || ReadWindowsVersion(text))
        return "";
    return std::string(kWindowsVersionVariable) +
           " takes a Windows version of one to four numbers joined by dots such as 5.1.3.0, not \"" + text + "\"";
}

ULONGLONG VerSetConditionMask(ULONGLONG conditionMask, DWORD typeMask, BYTE condition)
{
    // Visits bits 0x01 to 0x20. Each set bit's three-bit slot is cleared and then given the
    // condition, so a later call for the same bit replaces an earlier one. VER_MAJORVERSION with
    // VER_GREATER_EQUAL (3) on a mask of 0 gives 3 << 3 = 0x18.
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
        // The condition comes from the first field, in major, minor, service pack order, whose
        // slot is not 0.
        if (condition == 0)
            condition = ConditionFor(conditionMask, field.bit);
        // Only the first field that differs sets the order; later fields cannot change it.
        if (order == 0 && field.have != field.want)
            order = field.have < field.want ? -1 : 1;
    }
    // With no condition at all, as when typeMask names only the build number or platform, the
    // check passes. Example: wanting 5.1 under VER_GREATER_EQUAL on major and minor, against a
    // running 10.0. Major gives order 1, and condition 3 holds for 1.
    if (condition == 0 || Holds(condition, order))
        return TRUE;
    SetLastError(ERROR_OLD_WIN_VERSION);
    return FALSE;
}

}  // namespace win32
