/*
 * Applies the startup guards, then runs the headless program on the command line.
 */
#include "HeadlessProgram.h"
#include "StartupGuards.h"

int main(int argc, char** argv)
{
    ApplyStartupGuards();
    return RunHeadlessMacMorvel(argc, argv);
}
