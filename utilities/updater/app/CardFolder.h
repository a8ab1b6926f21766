#pragma once
// A card's folder, opened once; every change the update makes is made from it. No
// link is followed and no other file system is entered, so a card's contents can
// never make the update touch anything outside the card.

#include <sys/types.h>

#include <string>
#include <vector>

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

    // Writes a copy of the source file at the card's top under a new hidden name
    // (`hiddenName`), whole and on the card before it returns; nothing of it is left
    // when it fails. Failures name the card's file `name` the copy is for.
    bool WriteHiddenCopy(const std::string& sourcePath, const std::string& name, std::string& hiddenName,
                         StepFailure& failure);
    // Whether a copy of the source can be put in place as `name`: the source is a file
    // that can be read and `name` is no folder. Changes nothing.
    bool CanCopyIn(const std::string& sourcePath, const std::string& name, StepFailure& failure) const;

    // Makes an empty hidden folder at the card's top, named after `stem` and never
    // taken before: another folder of that name is not entered.
    bool MakeHiddenFolder(const std::string& stem, std::string& name, StepFailure& failure);
    // Renames the item at one path inside the card to another, never over an item
    // there; `moved` tells whether there was one to rename. Failures carry `step`.
    bool Move(const std::string& from, const std::string& to, const char* step, bool& moved, StepFailure& failure);

private:
    // The folder holding the last component of a path inside the card, with its path;
    // fd -1 when nothing of that path can lie inside the card (a component is missing,
    // a file or a link).
    struct ParentFolder {
        ParentFolder() = default;
        ~ParentFolder();
        ParentFolder(const ParentFolder&) = delete;
        ParentFolder& operator=(const ParentFolder&) = delete;
        int fd = -1;
        std::string path;
        std::vector<int> opened;  // closed with it
    };
    bool OpenParent(const std::vector<std::string>& parts, const char* step, ParentFolder& parent,
                    StepFailure& failure) const;
    bool RemoveEntry(int parent, const std::string& name, const std::string& path, StepFailure& failure);
    bool RemoveFolder(int parent, const std::string& name, const std::string& path, StepFailure& failure);

    int m_folder = -1;
    dev_t m_device = 0;
    std::string m_path;
};

}  // namespace updater
