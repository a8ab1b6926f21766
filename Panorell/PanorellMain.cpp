// panorell: stitches the scans it is given into one picture.

#include "PanorellCommand.h"

int main(int argc, char** argv) { return RunPanorellCommand(argc, argv); }
