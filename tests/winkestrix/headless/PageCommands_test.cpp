// The page's commands of the headless Windows program end to end: the program itself,
// the fake backend and the page-driver script.

#include "PageCommandsRun.h"

#include <gtest/gtest.h>

namespace {

TEST(WinkestrixCommands, Smoke)
{
    WinkestrixFolder folder;
    const PageRun run = folder.Play(Listen("currentversion") + Send("currentversion") + Wait("currentversion"));
    for (const auto& l : run.lines) std::cout << CompactJson(l) << "\n";
    std::cout << run.err << "\n" << folder.backend.requests();
}

}  // namespace
