/*
 * Checks DumpDescriptors on a linked list of keypoints. The dump for image 3 must hold one text
 * line per keypoint in sift/sift3.txt under the results path. The dump for image 4 runs under the
 * full-disk check with sift4.txt as its path.
 */
#include "SIFTMatchDump.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "FullDisk.h"
#include "TempFolder.h"

namespace {

// count keypoints, linked in order, each with a descriptor of its own.
struct KeypointList {
    explicit KeypointList(int count) : keys(count), descriptors(count, std::vector<unsigned char>(DescriptorLength, 7))
    {
        for (int i = 0; i < count; ++i) {
            keys[i].row = i;
            keys[i].descrip = descriptors[i].data();
            // The links and descriptor pointers point into this object's own vectors, so the list
            // must not be copied or moved once built.
            keys[i].next = i + 1 < count ? &keys[i + 1] : nullptr;
        }
    }
    std::vector<KeypointSt> keys;
    std::vector<std::vector<unsigned char>> descriptors;
};

TEST(SIFTMatchDump, OneLinePerKeypointAndNothingLeftWhenTheDiskFillsUp)
{
    CTempFolder folder("siftdump");
    const std::string results = folder.Path("");
    const KeypointList list(40);
    DumpDescriptors(results, 3, list.keys.data());
    std::ifstream dump(results + "sift/sift3.txt");
    int lines = 0;
    for (std::string line; std::getline(dump, line);)
        ++lines;
    EXPECT_EQ(lines, 40);

    const std::string cut = results + "sift/sift4.txt";
    EXPECT_NO_FILE_LEFT_ON_A_FULL_DISK([&] { DumpDescriptors(results, 4, list.keys.data()); }, cut);
}

}  // namespace
