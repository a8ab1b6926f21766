#pragma once
// The thread of a job: started with its block, waited for and freed on the UI thread.

#include "CommandJob.h"

namespace winkestrix {

// The thread routine; the parameter is the job's ThreadStartBlock.
DWORD RunJob(void* block);

// Starts the job's thread. Ends the process with exit code 2 when its block cannot be
// allocated. When the thread cannot start, shows an error box and sends the job's
// failure answer from here, as its thread would have, clean-up request included.
void StartJobThread(JobStepCallback stepCallback, CommandJob* job);
// Waits for the job's thread without time limit, then lets go of its handle and block.
void FinishJobThread(CommandJob* job);

// A message box without owner, caption "Error": "<function> failed with error <code>:
// <the system's text for the code>".
void ShowLastErrorBox(const char* functionName);

}  // namespace winkestrix
