#include "TemporaryFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <type_traits>

namespace {

constexpr int kSlots = 4096;

// A slot's sequence is odd while its path is being written or cleared: a remover
// that sees it change while copying skips the slot (its creator checks for itself).
// Every field is atomic: the remover reads while a creator may write. No field has a
// start of its own: the slots are zero as static storage, and cost a run nothing until
// used, where a start to set would touch each slot's page before main.
struct Slot {
    std::atomic<unsigned> sequence;
    std::atomic<bool> inUse;
    std::atomic<bool> folder;
    // What the path is taken from: a folder's descriptor, so that a folder moved
    // meanwhile still loses the file, or AT_FDCWD. Set with the path.
    std::atomic<int> base;
    std::atomic<char> path[PATH_MAX];
};
static_assert(std::is_trivially_default_constructible<Slot>::value, "the slots are zero without a start");

Slot g_slots[kSlots];
std::atomic<bool> g_removing{false};

static_assert(std::atomic<unsigned>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the removal must be safe in a signal handler");

void RemovePath(int base, const char* path, bool folder)
{
    ::unlinkat(base, path, folder ? AT_REMOVEDIR : 0);
}

// Copies a slot's path when the slot holds one of the kind asked for and stays put.
bool CopyPath(Slot& slot, bool folder, int& base, char (&path)[PATH_MAX])
{
    const unsigned before = slot.sequence.load();
    if ((before & 1u) != 0 || !slot.inUse.load() || slot.folder.load() != folder)
        return false;
    base = slot.base.load();
    int i = 0;
    for (; i < PATH_MAX - 1 && (path[i] = slot.path[i].load(std::memory_order_relaxed)) != '\0'; ++i) {
    }
    path[i] = '\0';
    return i > 0 && slot.sequence.load() == before;
}

}  // namespace

int RecordTemporary(const std::string& path, bool folder, int base)
{
    if (path.size() >= PATH_MAX)
        return -1;
    for (int i = 0; i < kSlots; ++i) {
        bool free = false;
        if (!g_slots[i].inUse.compare_exchange_strong(free, true))
            continue;
        Slot& slot = g_slots[i];
        slot.sequence.fetch_add(1);
        slot.folder.store(folder);
        slot.base.store(base);
        for (std::size_t k = 0; k <= path.size(); ++k)
            slot.path[k].store(path.c_str()[k], std::memory_order_relaxed);
        slot.sequence.fetch_add(1);
        return i;
    }
    return -1;
}

bool TemporaryCreated(int handle)
{
    if (!g_removing.load())
        return true;
    // The remover may have passed this slot before the file existed.
    char path[PATH_MAX];
    int base = AT_FDCWD;
    if (handle >= 0 && CopyPath(g_slots[handle], g_slots[handle].folder.load(), base, path))
        RemovePath(base, path, g_slots[handle].folder.load());
    return false;
}

void ForgetTemporary(int handle)
{
    if (handle < 0 || handle >= kSlots)
        return;
    Slot& slot = g_slots[handle];
    slot.sequence.fetch_add(1);
    slot.path[0].store('\0', std::memory_order_relaxed);
    slot.sequence.fetch_add(1);
    slot.inUse.store(false);
}

void RemoveTemporariesNow()
{
    g_removing.store(true);
    char path[PATH_MAX];
    int base = AT_FDCWD;
    for (bool folders : {false, true})
        for (Slot& slot : g_slots)
            if (CopyPath(slot, folders, base, path))
                RemovePath(base, path, folders);
}
