// backendcall: one exchange with the backend for each request line given.

#include "BackendCallCommand.h"

int main(int argc, char** argv) { return RunBackendCallCommand(argc, argv); }
