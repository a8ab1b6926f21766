// morvstitch: stitches overlapping scans into one picture.

#include "MorvStitchCommand.h"

int main(int argc, char** argv) { return RunMorvStitchCommand(argc, argv); }
