#pragma once
// The whole morvstitch program: arguments, the stitch with its progress and Ctrl-C,
// and the exit status.

int RunMorvStitchCommand(int argc, char** argv);
