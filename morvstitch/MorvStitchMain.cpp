// morvstitch: stitches overlapping scans into one picture.

#include "MorvStitchCommand.h"
#include "StartupGuards.h"

int main(int argc, char** argv)
{
    ApplyStartupGuards();
    return RunMorvStitchCommand(argc, argv);
}
