#pragma once
// The flags a shell shares with its record and play threads. The owner creates it
// with every field clear and keeps it until no audio thread runs (WaitUntilAudioIdle).

#include <atomic>

struct AudioSyncData {
    std::atomic<bool> is_playing{false};
    std::atomic<bool> is_recording{false};
    std::atomic<bool> is_monitoring{false};
    std::atomic<bool> stop{false};

    // Bumped as the last act of each ended thread: a waiter that read the count
    // before sees the end even when the whole thread ran between two of its polls.
    std::atomic<unsigned> record_threads_ended{0};
    std::atomic<unsigned> play_threads_ended{0};

    // Each playback request begins one monitor and one playback, in either order. The
    // n-th playback waits for the n-th monitor to have begun, not for one to be watching
    // now: the monitor may have come and gone already (it saw the playback before end).
    std::atomic<unsigned> monitors_begun{0};
    std::atomic<unsigned> plays_begun{0};
};
