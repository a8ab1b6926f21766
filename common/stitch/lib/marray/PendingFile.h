#pragma once
// A file written beside its target and put in place only when complete: a failed or
// abandoned write leaves neither a truncated file nor a damaged earlier file of the
// same name. Where the folder allows it, the file has no name at all until then, so
// nothing of it outlives the process, however the process ends (SIGKILL included).
// Elsewhere (a FAT card, say) it has a hidden temporary name, is created exclusively,
// never through a link, and a forced exit removes it (TemporaryFiles.h). Either way
// the folder is held from the start: a folder renamed meanwhile gets nothing, and is
// left with nothing of the write.

#include <cstdio>
#include <string>

#include "EngineError.h"

// What a link standing where the target should be means: the stitched picture
// replaces it (the link goes, whatever it points to stays); a diagnostic file in a
// results folder, which others may write to, refuses it.
enum class LinkAtTarget { Replace, Refuse };

// Whether the file being written has a name: only when the folder takes no unnamed
// file, or always (which the tests of that form ask for).
enum class PendingName { WhenNeeded, Always };

// What the constructor throws for a target that must not be written: a refused link,
// or something that is no file (a folder, a device).
class CRefusedTarget : public CEngineError {
public:
    using CEngineError::CEngineError;
};

class CPendingFile {
public:
    // Creates the empty file in the target's folder: unnamed, or uniquely and shortly
    // named and hidden. Throws CEngineError when the target is a link to refuse or
    // the folder takes no new file.
    CPendingFile(std::string target, LinkAtTarget links, PendingName naming = PendingName::WhenNeeded);
    // Removes the temporary file unless it was committed.
    ~CPendingFile();
    CPendingFile(const CPendingFile&) = delete;
    CPendingFile& operator=(const CPendingFile&) = delete;

    const std::string& Target() const { return m_target; }
    // The temporary file's path; empty while it has no name.
    const std::string& Path() const { return m_path; }
    // Where the content goes until Commit; the caller neither closes nor reopens it.
    std::FILE* Stream() const { return m_stream; }

    // Finishes the writing and puts the file in place of the target. Throws
    // CEngineError on failure (a write that failed on the way included, and a folder
    // no longer at its path), leaving the target as it was.
    void Commit();

private:
    int CreateNamed();
    void PutInPlace(int file);

    std::string m_target;
    std::string m_folderPath, m_name;  // the target's
    int m_folder = -1;
    std::string m_path, m_temporaryName;  // when the file has a name
    std::FILE* m_stream = nullptr;
    int m_recorded = -1;
    bool m_committed = false;
};

// Writes `content` whole to `target` as above, refusing a link there; false when that
// cannot be done. For diagnostic files, which never end a run: a refused target or a
// write that failed on the way is reported on standard error, a folder that takes no
// file is not.
bool WriteDiagnosticFile(const std::string& target, const std::string& content);
