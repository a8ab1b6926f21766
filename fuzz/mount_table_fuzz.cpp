// A mount table (either kernel form) as the updater and the upload utility read it for
// the cards put in, and the volume name the updater gives a card: the name follows the
// first line break, the table comes before it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzInputFile.h"
#include "RemovableMedia.h"
#include "VolumeLabel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CFuzzInputFile table(".mountinfo");
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::size_t lineBreak = text.find('\n');
    const std::string name = lineBreak == std::string::npos ? "MORVEL" : text.substr(0, lineBreak);

    const std::vector<cocoa::MountEntry> entries = cocoa::RemovableMedia::MountEntries(text);
    const std::vector<std::string> points = cocoa::RemovableMedia::MountPoints(text);
    FUZZ_CHECK(points.size() == entries.size());
    std::size_t lines = 1;
    for (char c : text)
        lines += c == '\n';
    FUZZ_CHECK(entries.size() <= lines);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const cocoa::MountEntry& entry = entries[i];
        FUZZ_CHECK(points[i] == entry.mountPoint && !entry.mountPoint.empty());
        // The label tool gets the device and the name as they are, and never a device
        // that could read as an option.
        if (const auto arguments = cocoa::LabelToolArguments(entry, name)) {
            FUZZ_CHECK(arguments->size() == 3 && (*arguments)[1] == entry.source && (*arguments)[2] == name);
            FUZZ_CHECK(!entry.source.empty() && entry.source[0] == '/');
        }
    }

    // The media are the table's mounts below the media folders, in the table's order.
    const cocoa::RemovableMedia media(table.Hold(data, size), "/");
    const std::vector<cocoa::MountEntry> volumes = media.MountedVolumes();
    std::size_t next = 0;
    for (const cocoa::MountEntry& volume : volumes) {
        FUZZ_CHECK(volume.mountPoint.rfind("/media/", 0) == 0 || volume.mountPoint.rfind("/run/media/", 0) == 0);
        while (next < entries.size() && entries[next].mountPoint != volume.mountPoint)
            ++next;
        FUZZ_CHECK(next < entries.size());
        ++next;
    }
    FUZZ_CHECK(media.MountedRemovableMedia().size() == volumes.size());
    return 0;
}
