#pragma once
// The recording, kept as the whole reads that made it. Appends, clears and snapshots
// exclude each other; a snapshot shares the blocks, so playing or saving during a
// recording neither copies the samples nor sees a vector being grown.

#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "AudioFormat.h"

class CRecording {
public:
    using Block = std::array<float, kSamplesPerRead>;
    using Blocks = std::vector<std::shared_ptr<const Block>>;

    void Clear();
    void Append(std::shared_ptr<const Block> block);
    Blocks Snapshot() const;
    std::size_t SampleCount() const;
    // Every sample in order, copied.
    std::vector<float> Samples() const;

private:
    mutable std::mutex m_mutex;
    Blocks m_blocks;
};

// Lives for the whole process (never destroyed: a detached thread may still use it at exit).
extern CRecording& lastRecording;
