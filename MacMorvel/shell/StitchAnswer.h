#pragma once
// What one morvStitchCallback carries. Taken on the thread that sends it, so the page
// never sees members half-written by a stitch that goes on.

#include <string>

struct StitchAnswer {
    int progress = 0;
    bool finished = false;
    std::string path;
    std::string thumbnail;
    std::string error;
    std::string warning;
};
