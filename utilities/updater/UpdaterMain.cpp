#include "UpdaterCommand.h"

int main(int argc, char** argv)
{
    return updater::RunUpdaterCommand(argc, argv);
}
