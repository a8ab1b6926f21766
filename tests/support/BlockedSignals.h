#pragma once
// Whether a program this process starts inherits signals blocked here: a program that
// writes the signals it was started with blocked, and a hold on the signals that ask a
// program to end, as the watcher of a terminal program has while it runs.

#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <string>

#include "TerminationSignals.h"

// Writes the program to `path`: once started, it writes its mask of blocked signals
// (as /proc shows it, 16 hexadecimal digits) to `record`, whole. Not a shell script: a
// shell unblocks the signals itself.
inline void WriteBlockedSignalsRecorder(const std::string& path, const std::string& record)
{
    std::ofstream(path) << "#!/usr/bin/perl\n"
                        << "open(my $in, '<', '/proc/self/status') or die;\n"
                        << "my ($mask) = map { /^SigBlk:\\s*(\\S+)/ ? $1 : () } <$in>;\n"
                        << "open(my $out, '>', '" << record << ".tmp') or die;\n"
                        << "print $out $mask;\n"
                        << "close($out);\n"
                        << "rename('" << record << ".tmp', '" << record << "');\n";
    chmod(path.c_str(), 0755);
}

constexpr const char* kNoSignalBlocked = "0000000000000000";

class HeldTerminationSignals {
public:
    HeldTerminationSignals()
    {
        const sigset_t held = TerminationSignals();
        pthread_sigmask(SIG_BLOCK, &held, &m_previous);
    }
    ~HeldTerminationSignals() { pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }
    HeldTerminationSignals(const HeldTerminationSignals&) = delete;
    HeldTerminationSignals& operator=(const HeldTerminationSignals&) = delete;

private:
    sigset_t m_previous;
};
