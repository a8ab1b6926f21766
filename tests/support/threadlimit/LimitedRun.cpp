// limitedrun LIMIT PROGRAM [ARGUMENT...]: runs PROGRAM as `ulimit -u LIMIT` would have
// it run by a user other than root, whom the limit binds. Tests start programs through
// it to see them under a limit on processes and threads.
//
// Started by root, it becomes a user of its own (200000 plus its process id, so that
// no other process counts against the limit) that keeps the right to read and write
// every file, so the program reaches the test's files wherever they are. Started by
// another user, it only sets the limit, which that user's other processes share.
// Exit status 127, with the reason on standard error, when it cannot run PROGRAM.

#include <grp.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

[[noreturn]] void Fail(const char* step)
{
    std::fprintf(stderr, "limitedrun: %s: %s\n", step, std::strerror(errno));
    std::_Exit(127);
}

// What a user other than root keeps across exec: reading and writing any file.
void KeepFileAccess()
{
    constexpr unsigned kept = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {{kept, kept, kept}, {0, 0, 0}};
    if (syscall(SYS_capset, &header, data) != 0)
        return;  // the program may still reach what it needs
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
        prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, capability, 0, 0);
}

void BecomeAnotherUser()
{
    const uid_t user = 200000 + static_cast<uid_t>(getpid());
    if (prctl(PR_SET_KEEPCAPS, 1, 0, 0, 0) != 0)
        Fail("keep capabilities");
    if (setgroups(0, nullptr) != 0 || setresgid(user, user, user) != 0)
        Fail("set the group");
    if (setresuid(user, user, user) != 0)
        Fail("set the user");
    KeepFileAccess();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: limitedrun LIMIT PROGRAM [ARGUMENT...]\n");
        return 127;
    }
    const rlim_t limit = std::strtoul(argv[1], nullptr, 10);
    if (geteuid() == 0)
        BecomeAnotherUser();
    const rlimit processes{limit, limit};
    if (setrlimit(RLIMIT_NPROC, &processes) != 0)
        Fail("set the limit");
    execv(argv[2], argv + 2);
    Fail(argv[2]);
}
