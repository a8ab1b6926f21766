#pragma once
// What tells one program's stitch from another's, around the stages they share:
// where results go, how the log is kept, and what a stitch without full overlap does.

#include <string>
#include <utility>

#include "ResultsLayout.h"

struct ExifIdentity;

struct StitchRules {
    ResultsLayout results;
    bool discardLogOfType2 = false;         // logType 2 sends standard error to /dev/null
    bool checkCancelAfterMatching = true;
    bool destroyWindowAtEnd = true;         // DestroyWindow on the dialog after a written picture
    bool quietWithoutParamsFile = false;    // no line when params.txt is simply not there
    const ExifIdentity* exif = nullptr;     // names in the picture; null: the process's
};

class CStitchPolicy {
public:
    explicit CStitchPolicy(StitchRules rules) : m_rules(std::move(rules)) {}
    virtual ~CStitchPolicy() = default;

    const StitchRules& Rules() const { return m_rules; }

    // The largest group of overlapping scans holds fewer than all: go on with it?
    virtual bool GoOnWithLargestGroup() = 0;
    // The adjustment placed fewer scans than were given: the picture lacks some.
    virtual void PictureLacksScans() = 0;
    // Something went wrong without stopping the run (a log that could not be
    // written), for the person who started it.
    virtual void Note(const std::string& note) = 0;

private:
    StitchRules m_rules;
};
