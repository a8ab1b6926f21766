#pragma once
// The whole panorell program: the picker's scans from the command line, the stitch
// with its progress line and Ctrl-C, the questions, and the exit status.

int RunPanorellCommand(int argc, char** argv);
