/*
 * Startup guards run first, and the updater command's result is the exit status.
 */
#include "StartupGuards.h"
#include "UpdaterCommand.h"

int main(int argc, char** argv)
{
    ApplyStartupGuards();
    return updater::RunUpdaterCommand(argc, argv);
}
