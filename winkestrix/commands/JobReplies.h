#pragma once
// What a job sends: its reply to the page after each step and at the end, and then the
// request for its own clean-up.

#include "CommandJob.h"

namespace winkestrix {

// The step callback: the reply, then, once the job is done, the clean-up request.
void ReportJobStep(CommandJob* job);
// The job's reply message, by its name; none for a "morvcmd" without a reply name.
void SendJobReply(CommandJob* job);
// Asks the renderer to echo "threadclean" with the job's name. The job's thread must
// touch nothing of the job afterwards.
void RequestJobCleanup(CommandJob* job);

// The message names.
inline constexpr const char* kThreadCleanMessage = "threadclean";

}  // namespace winkestrix
