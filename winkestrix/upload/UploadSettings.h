#pragma once
// The upload's target from the program's settings.

#include "PhotoUpload.h"

namespace winkestrix {

// A time-out that is no positive number of seconds keeps its default.
UploadTarget UploadTargetFromSettings();

}  // namespace winkestrix
