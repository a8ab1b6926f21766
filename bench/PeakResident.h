#pragma once
// The peak resident memory of this process, for benchmarks that run one stitch after
// another in it.

#include <fstream>
#include <string>

// Peak resident memory in MB since the last reset (VmHWM).
inline double PeakResidentMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            double kilobytes = 0;
            status >> kilobytes;
            return kilobytes / 1024.0;
        }
        status.ignore(1 << 16, '\n');
    }
    return 0;
}

// Lets the next peak belong to the next run alone.
inline void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }
