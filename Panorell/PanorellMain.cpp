// panorell: stitches the scans it is given into one picture.

#include "PanorellCommand.h"
#include "StartupGuards.h"

int main(int argc, char** argv)
{
    ApplyStartupGuards();
    return RunPanorellCommand(argc, argv);
}
