#pragma once
// The update's changes to a card's files, made so that they can all be taken back
// until they are kept: a card is left as it was or updated whole, never between. New
// files are written whole under hidden names before anything else changes; what the
// update removes, or replaces, is only set aside in a hidden folder of the card, and
// removed once the update has succeeded.

#include <string>
#include <vector>

#include "CardFolder.h"
#include "StepFailure.h"

namespace updater {

class CardUpdate {
public:
    explicit CardUpdate(CardFolder& card) : m_card(card) {}
    // Takes back what was not kept.
    ~CardUpdate();
    CardUpdate(const CardUpdate&) = delete;
    CardUpdate& operator=(const CardUpdate&) = delete;

    // Writes a copy of the source for the card's file `name`, to be put in place by
    // PutInPlace.
    bool Stage(const std::string& sourcePath, const std::string& name, StepFailure& failure);
    // Sets aside the item at the path inside the card; one that is not there is no error.
    bool SetAside(const std::string& relativePath, StepFailure& failure);
    // Puts each staged copy in place, setting aside what stands there.
    bool PutInPlace(StepFailure& failure);

    // Removes what was set aside; the changes can no longer be taken back. A failure
    // leaves the card updated, with what could not be removed still set aside.
    bool Keep(StepFailure& failure);
    // Takes every change back, the last first. When that fails too, the failure's
    // reason says so.
    void TakeBack(StepFailure& failure);

private:
    struct Staged {
        std::string hiddenName, name;
        bool placed = false;
    };
    struct SetAsideItem {
        std::string path, aside;
    };

    bool MoveAside(const std::string& relativePath, const char* step, StepFailure& failure);

    CardFolder& m_card;
    std::vector<Staged> m_staged;
    std::vector<SetAsideItem> m_setAside;
    std::string m_asideFolder;  // empty until something is set aside
    bool m_done = false;
};

}  // namespace updater
