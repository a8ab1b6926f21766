/*
 * Applies the startup guards before anything else, then hands the arguments to the headless
 * program and returns its result.
 */
#include "HeadlessWinkestrix.h"
#include "StartupGuards.h"

int main(int argc, char** argv)
{
    ApplyStartupGuards();
    return winkestrix::RunHeadlessWinkestrix(argc, argv);
}
