#pragma once
// A card's folder, opened once; every change the update makes is made from it. No
// link is followed and no other file system is entered, so a card's contents can
// never make the update touch anything outside the card.

#include <sys/types.h>

#include <string>

#include "StepFailure.h"

namespace updater {

class CardFolder {
public:
    CardFolder() = default;
    ~CardFolder();
    CardFolder(const CardFolder&) = delete;
    CardFolder& operator=(const CardFolder&) = delete;

    bool Open(const std::string& path, StepFailure& failure);
    const std::string& Path() const { return m_path; }

    // Removes the item at the path inside the card, a folder with everything in it; a
    // link is removed as itself. An item that is not there is no error.
    bool Remove(const std::string& relativePath, StepFailure& failure);

    // Writes a copy of the source file as `name` in the card: under a temporary name
    // first, renamed into place once whole, so a link or file of that name is
    // replaced, never written through.
    bool CopyIn(const std::string& sourcePath, const std::string& name, StepFailure& failure);
    // Whether CopyIn can be done: the source is a file that can be read and `name` is
    // no folder. Changes nothing.
    bool CanCopyIn(const std::string& sourcePath, const std::string& name, StepFailure& failure) const;

private:
    bool RemoveEntry(int parent, const std::string& name, const std::string& path, StepFailure& failure);
    bool RemoveFolder(int parent, const std::string& name, const std::string& path, StepFailure& failure);

    int m_folder = -1;
    dev_t m_device = 0;
    std::string m_path;
};

}  // namespace updater
