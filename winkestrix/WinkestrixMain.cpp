#include "HeadlessWinkestrix.h"

int main(int argc, char** argv) { return winkestrix::RunHeadlessWinkestrix(argc, argv); }
