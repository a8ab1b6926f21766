#pragma once
// What every program's main does first, before it opens a file or starts a thread.
//
// A program started with standard input, output or error closed (`>&-`, a launcher, a
// cron job) would give that number to the first file it opens, and whatever the
// program or a library then prints "to standard error" would land inside it. Each
// closed one is opened on /dev/null instead: what cannot be shown is dropped, as for an
// output whose reader has gone.
//
// SIGPIPE and SIGXFSZ are ignored (WriteFailureSignals.h): a write past the file-size
// limit fails with EFBIG and is reported like any failed write.

void ApplyStartupGuards();
