/*
 * Writes one image's keypoint list, one line per keypoint, to a text file under the results folder
 * for diagnosis. A folder problem, or an engine error while the file is written, is logged and the
 * dump is skipped, so matching goes on without it.
 */
#include "SIFTMatchDump.h"

#include "EngineError.h"
#include "EngineLog.h"
#include "PendingFile.h"
#include "ResultsFolder.h"
#include "RuntimeShims.h"

#include <cstdio>

void DumpDescriptors(const std::string& resultsDir, int image, const KeypointSt* list)
{
    const std::string folderProblem = MakeResultsFolder(resultsDir + "sift");
    if (!folderProblem.empty()) {
        EngineLogf("%s; descriptors not dumped\n", folderProblem.c_str());
        return;
    }

    char name[4096];
    // resultsDir is joined as it stands, so it must already end with a path separator.
    sprintf_s(name, sizeof name, "%ssift/sift%d.txt", resultsDir.c_str(), image);
    try {
        CPendingFile pending(name, LinkAtTarget::Refuse);
        FILE* file = pending.Stream();
        for (const KeypointSt* key = list; key != nullptr; key = key->next) {
            std::fprintf(file, "%f %f %f %f ", key->row, key->col, key->scale, key->ori);
            for (int i = 0; i < DescriptorLength; ++i)
                std::fprintf(file, "%d ", key->descrip[i]);
            std::fprintf(file, "\n");
        }
        // Commit comes only after every keypoint line has been written.
        pending.Commit();
    } catch (const CEngineError& error) {
        EngineLogf("Could not write the descriptor file %s (%s); descriptors not dumped\n", name,
                     error.what());
    }
}
