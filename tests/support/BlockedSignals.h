#pragma once
// Whether a program this process starts inherits signals blocked, or the write
// failures ignored, here: a program that writes what it was started with, and a hold
// on the signals that ask a program to end with the write failures taken as errors, as
// a stitching program has while its watcher runs.

#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <string>

#include "TerminationSignals.h"

// Writes the program to `path`: once started, it writes its mask of blocked signals
// (as /proc shows it, 16 hexadecimal digits) and whether it finds SIGPIPE or SIGXFSZ
// ignored to `record`, whole. Not a shell script: a shell unblocks the signals itself.
inline void WriteBlockedSignalsRecorder(const std::string& path, const std::string& record)
{
    std::ofstream(path) << "#!/usr/bin/perl\n"
                        << "open(my $in, '<', '/proc/self/status') or die;\n"
                        << "my @lines = <$in>;\n"
                        << "my ($blocked) = map { /^SigBlk:\\s*(\\S+)/ ? $1 : () } @lines;\n"
                        << "my ($ignored) = map { /^SigIgn:\\s*(\\S+)/ ? $1 : () } @lines;\n"
                        << "open(my $out, '>', '" << record << ".tmp') or die;\n"
                        << "my $writeFailures = (hex($ignored) & ((1 << 12) | (1 << 24))) ? 'ignored' : 'default';\n"
                        << "print $out \"$blocked SIGPIPE/SIGXFSZ $writeFailures\";\n"
                        << "close($out);\n"
                        << "rename('" << record << ".tmp', '" << record << "');\n";
    chmod(path.c_str(), 0755);
}

constexpr const char* kNoSignalBlocked = "0000000000000000 SIGPIPE/SIGXFSZ default";

class HeldTerminationSignals {
public:
    HeldTerminationSignals()
    {
        const sigset_t held = TerminationSignals();
        pthread_sigmask(SIG_BLOCK, &held, &m_previous);
        m_pipe = std::signal(SIGPIPE, SIG_IGN);
        m_fileSize = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~HeldTerminationSignals()
    {
        std::signal(SIGPIPE, m_pipe);
        std::signal(SIGXFSZ, m_fileSize);
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    HeldTerminationSignals(const HeldTerminationSignals&) = delete;
    HeldTerminationSignals& operator=(const HeldTerminationSignals&) = delete;

private:
    sigset_t m_previous;
    void (*m_pipe)(int) = SIG_DFL;
    void (*m_fileSize)(int) = SIG_DFL;
};
