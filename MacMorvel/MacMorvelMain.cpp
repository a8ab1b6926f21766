#include "HeadlessProgram.h"

int main(int argc, char** argv)
{
    return RunHeadlessMacMorvel(argc, argv);
}
