#include "SIFTMatchDump.h"

#include "RuntimeShims.h"
#include "UnfinishedFile.h"

#include <cstdio>

void DumpDescriptors(const std::string& resultsDir, int image, const KeypointSt* list)
{
    // Fails harmlessly when the folder is already there.
    _mkdir((resultsDir + "sift").c_str());

    char name[4096];
    sprintf_s(name, sizeof name, "%ssift/sift%d.txt", resultsDir.c_str(), image);
    FILE* file = nullptr;
    if (fopen_s(&file, name, "w") != 0 || file == nullptr) {
        std::fprintf(stderr, "Could not write the descriptor file %s; descriptors not dumped\n", name);
        return;
    }
    for (const KeypointSt* key = list; key != nullptr; key = key->next) {
        std::fprintf(file, "%f %f %f %f ", key->row, key->col, key->scale, key->ori);
        for (int i = 0; i < DescriptorLength; ++i)
            std::fprintf(file, "%d ", key->descrip[i]);
        std::fprintf(file, "\n");
    }
    const bool failed = std::ferror(file) != 0;
    if (std::fclose(file) != 0 || failed) {
        RemoveUnfinishedFile(name);
        std::fprintf(stderr, "Could not write the descriptor file %s; descriptors not dumped\n", name);
    }
}
