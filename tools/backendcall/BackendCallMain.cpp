// backendcall: one exchange with the backend for each request line given.

#include "BackendCallCommand.h"
#include "StartupGuards.h"

int main(int argc, char** argv)
{
    ApplyStartupGuards();
    return RunBackendCallCommand(argc, argv);
}
