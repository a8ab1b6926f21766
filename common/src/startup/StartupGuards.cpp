#include "StartupGuards.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "WriteFailureSignals.h"

void ApplyStartupGuards()
{
    // In order, so that each opening takes the lowest free number: the closed one's.
    // Not close-on-exec: what the program starts gets them as standard streams too.
    for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        if (::fcntl(descriptor, F_GETFD) == -1 && errno == EBADF)
            ::open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    TakeWriteFailuresAsErrors();
}
