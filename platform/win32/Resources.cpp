/*
 * Keeps the program's resources in one in-process registry under a single mutex. Callers register
 * raw blobs, string tables, accelerator tables and a version record, and the Win32 lookup
 * functions read them back. Handles are lookup keys encoded into pointer values, offset by one so
 * no key gives null. The module check accepts only null or the address of a private marker as the
 * module. Version data is handed out as a block tagged with a magic prefix, which VerQueryValueW
 * checks before answering.
 */
#include "Resources.h"

#include "LastError.h"
#include "ProcessInfo.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

namespace win32 {
namespace {

struct RawResource {
    // Only the pointer is kept, so the caller's bytes must outlive every pointer LoadResource
    // returns.
    const void* data = nullptr;
    std::size_t size = 0;
};

struct ModuleResources {
    std::map<std::pair<WORD, WORD>, RawResource> raw;       // (type, id)
    // LoadStringW reads only the LANG_ENGLISH_US entries.
    std::map<std::pair<WORD, UINT>, std::wstring> strings;  // (language, id)
    std::map<WORD, std::vector<ACCEL>> accelerators;
    std::optional<VS_FIXEDFILEINFO> version;
};

std::mutex g_mutex;
ModuleResources& Resources()
{
    // A function-local static, so it exists before any registration made during static
    // initialisation elsewhere.
    static ModuleResources resources;
    return resources;
}

HINSTANCE__* OwnModule()
{
    // Its address is the handle GetModuleHandleW(nullptr) returns and the module checks compare
    // against.
    static char marker;
    return reinterpret_cast<HINSTANCE__*>(&marker);
}

bool IsOwnModule(HINSTANCE instance) { return instance == nullptr || instance == OwnModule(); }

constexpr char kVersionMagic[8] = {'V', 'S', '_', 'B', 'L', 'O', 'C', 'K'};

struct VersionBlock {
    char magic[8];
    VS_FIXEDFILEINFO info;
};

// Accelerator handles carry the table id; the tables stay in the registry.
HACCEL HandleForTable(WORD id) { return reinterpret_cast<HACCEL>(static_cast<std::uintptr_t>(id) + 1); }
// Example: table id 5 becomes handle 6 and back, and id 0 gets handle 1, so null is left for
// failure.
WORD TableForHandle(HACCEL handle) { return static_cast<WORD>(reinterpret_cast<std::uintptr_t>(handle) - 1); }

// Resource handles carry the type and the id.
HRSRC HandleForRaw(WORD type, WORD id)
{
    // The type sits in the high 16 bits and the id in the low: type 6 with id 2 gives (393216 | 2)
    // + 1 = 393219.
    return reinterpret_cast<HRSRC>((static_cast<std::uintptr_t>(type) << 16 | id) + 1);
}
std::pair<WORD, WORD> RawForHandle(HRSRC handle)
{
    const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(handle) - 1;
    return {static_cast<WORD>(value >> 16), static_cast<WORD>(value & 0xFFFF)};
}

// Only the exact path ModuleFileName reports has version info, so an override from
// SetModuleFileName moves it.
bool IsOwnFile(LPCWSTR fileName) { return fileName != nullptr && ModuleFileName() == fileName; }

}  // namespace

void RegisterRawResource(WORD type, WORD id, const void* data, std::size_t size)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Registering the same type and id again replaces the earlier entry.
    Resources().raw[{type, id}] = RawResource{data, size};
}

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type)
{
    // Only numeric names and types are looked up, so string names always fail.
    if (!IsOwnModule(module) || !IS_INTRESOURCE(name) || !IS_INTRESOURCE(type)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // The map key is (type, id), while the call takes the name first.
    const auto key = std::make_pair(static_cast<WORD>(reinterpret_cast<std::uintptr_t>(type)),
                                    static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name)));
    std::lock_guard<std::mutex> lock(g_mutex);
    if (Resources().raw.count(key) == 0) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return HandleForRaw(key.first, key.second);
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource)
{
    if (!IsOwnModule(module) || resource == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto found = Resources().raw.find(RawForHandle(resource));
    // Returns the registered pointer itself, so LockResource has nothing left to do.
    return found == Resources().raw.end() ? nullptr : const_cast<void*>(found->second.data);
}

void* LockResource(HGLOBAL loaded) { return loaded; }

DWORD SizeofResource(HMODULE module, HRSRC resource)
{
    if (!IsOwnModule(module) || resource == nullptr)
        return 0;
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto found = Resources().raw.find(RawForHandle(resource));
    return found == Resources().raw.end() ? 0 : static_cast<DWORD>(found->second.size);
}

void RegisterStringTable(WORD language, const std::vector<std::pair<UINT, std::wstring>>& strings)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // New entries merge with the existing ones, and a repeated language and id overwrites.
    for (const auto& [id, text] : strings)
        Resources().strings[{language, id}] = text;
}

void RegisterAcceleratorTable(WORD id, std::vector<ACCEL> entries)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Resources().accelerators[id] = std::move(entries);
}

void RegisterVersionResource(const VS_FIXEDFILEINFO& info)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Resources().version = info;
}

void ResetResources()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Clears every registration. Handles given out earlier then find nothing: LoadResource gives
    // null and AcceleratorEntries gives an empty table.
    Resources() = ModuleResources();
}

// Every named module is unknown, and only null yields this program's handle.
HMODULE GetModuleHandleW(LPCWSTR moduleName) { return moduleName == nullptr ? OwnModule() : nullptr; }

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax)
{
    if (buffer == nullptr || bufferMax <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Emptied first, so each failure below still leaves a terminated string.
    buffer[0] = L'\0';
    std::wstring text;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        const auto& strings = Resources().strings;
        const auto found = strings.find({LANG_ENGLISH_US, id});
        if (!IsOwnModule(instance) || found == strings.end()) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return 0;
        }
        text = found->second;
    }
    // Cut to fit with the terminator: a 12-character string with bufferMax 5 copies 4 characters
    // and returns 4.
    const std::size_t count = std::min<std::size_t>(text.size(), static_cast<std::size_t>(bufferMax) - 1);
    std::wmemcpy(buffer, text.data(), count);
    buffer[count] = L'\0';
    return static_cast<int>(count);
}

HACCEL LoadAcceleratorsW(HINSTANCE instance, LPCWSTR tableName)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!IsOwnModule(instance) || !IS_INTRESOURCE(tableName)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // The handle only names the table. AcceleratorEntries fetches the entries again on each use.
    const WORD id = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(tableName));
    if (Resources().accelerators.count(id) == 0) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return HandleForTable(id);
}

std::vector<ACCEL> AcceleratorEntries(HACCEL table)
{
    if (table == nullptr)
        return {};
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto found = Resources().accelerators.find(TableForHandle(table));
    // A copy, so TranslateAcceleratorW walks it without holding this lock.
    return found == Resources().accelerators.end() ? std::vector<ACCEL>() : found->second;
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name)
{
    static char arrow;
    // Only the arrow cursor asked for with a null instance exists, as a fixed dummy address.
    return instance == nullptr && name == IDC_ARROW ? reinterpret_cast<HCURSOR>(&arrow) : nullptr;
}

DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, DWORD* handle)
{
    // The out-parameter is zeroed even when the call fails.
    if (handle)
        *handle = 0;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!IsOwnFile(fileName) || !Resources().version) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return 0;
    }
    // This is the size of the tagged block GetFileVersionInfoW writes, so passing it back passes
    // the length check there.
    return sizeof(VersionBlock);
}

BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD, DWORD length, void* data)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!IsOwnFile(fileName) || !Resources().version) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return FALSE;
    }
    if (data == nullptr || length < sizeof(VersionBlock)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // The magic goes first so VerQueryValueW can recognise a block that was made here.
    VersionBlock block;
    std::memcpy(block.magic, kVersionMagic, sizeof(kVersionMagic));
    block.info = *Resources().version;
    std::memcpy(data, &block, sizeof(block));
    return TRUE;
}

BOOL VerQueryValueW(const void* block, LPCWSTR subBlock, void** buffer, UINT* length)
{
    // Only the root query (a single backslash) on a block that starts with the magic is answered.
    // Other queries fail without setting the last error.
    if (block == nullptr || subBlock == nullptr || buffer == nullptr ||
        std::memcmp(block, kVersionMagic, sizeof(kVersionMagic)) != 0 || std::wcscmp(subBlock, L"\\") != 0)
        return FALSE;
    auto* whole = static_cast<VersionBlock*>(const_cast<void*>(block));
    *buffer = &whole->info;
    if (length)
        *length = sizeof(VS_FIXEDFILEINFO);
    return TRUE;
}

}  // namespace win32
