#pragma once
// A file written under a temporary name beside its target and renamed into place
// only when complete: a failed or abandoned write leaves neither a truncated file
// nor a damaged earlier file of the same name. The temporary file is created
// exclusively, never through a link, and written through the descriptor it was
// created with; a forced exit removes it (TemporaryFiles.h).

#include <cstdio>
#include <string>

#include "EngineError.h"

// What a link standing where the target should be means: the stitched picture
// replaces it (the link goes, whatever it points to stays); a diagnostic file in a
// results folder, which others may write to, refuses it.
enum class LinkAtTarget { Replace, Refuse };

// What the constructor throws for a target that must not be written: a refused link,
// or something that is no file (a folder, a device).
class CRefusedTarget : public CEngineError {
public:
    using CEngineError::CEngineError;
};

class CPendingFile {
public:
    // Creates the empty, uniquely and shortly named hidden file in the target's
    // folder. Throws CEngineError when the target is a link to refuse or the folder
    // takes no new file.
    CPendingFile(std::string target, LinkAtTarget links);
    // Removes the temporary file unless it was committed.
    ~CPendingFile();
    CPendingFile(const CPendingFile&) = delete;
    CPendingFile& operator=(const CPendingFile&) = delete;

    const std::string& Target() const { return m_target; }
    const std::string& Path() const { return m_path; }
    // Where the content goes until Commit; the caller neither closes nor reopens it.
    std::FILE* Stream() const { return m_stream; }

    // Finishes the writing and renames the temporary file over the target. Throws
    // CEngineError on failure (a write that failed on the way included), leaving the
    // target as it was.
    void Commit();

private:
    std::string m_target;
    std::string m_path;
    std::FILE* m_stream = nullptr;
    int m_recorded = -1;
    bool m_committed = false;
};

// Writes `content` whole to `target` as above, refusing a link there; false when that
// cannot be done. For diagnostic files, which never end a run: a refused target or a
// write that failed on the way is reported on standard error, a folder that takes no
// file is not.
bool WriteDiagnosticFile(const std::string& target, const std::string& content);
