#include "LauncherCommand.h"

int main(int argc, char** argv)
{
    return winmorvel::RunLauncher(argc, argv);
}
