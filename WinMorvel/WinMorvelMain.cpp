/*
 * Applies the startup guards, then runs the launcher and returns its exit status.
 */
#include "LauncherCommand.h"
#include "StartupGuards.h"

int main(int argc, char** argv)
{
    ApplyStartupGuards();
    return winmorvel::RunLauncher(argc, argv);
}
