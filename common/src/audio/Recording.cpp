/*
 * Implements the recording's locked operations; Samples takes a snapshot first, so copying into
 * one vector runs without holding the lock.
 */
#include "Recording.h"

CRecording& lastRecording = *new CRecording;

void CRecording::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_blocks.clear();
}

void CRecording::Append(std::shared_ptr<const Block> block)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_blocks.push_back(std::move(block));
}

CRecording::Blocks CRecording::Snapshot() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_blocks;
}

std::size_t CRecording::SampleCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Counts by blocks, since each block is one whole read: 3 blocks give 3 × 8192 = 24576
    // samples.
    return m_blocks.size() * kSamplesPerRead;
}

std::vector<float> CRecording::Samples() const
{
    const Blocks blocks = Snapshot();
    std::vector<float> samples;
    samples.reserve(blocks.size() * kSamplesPerRead);
    for (const auto& block : blocks)
        samples.insert(samples.end(), block->begin(), block->end());
    return samples;
}
