#pragma once
// The notifications between the stitching manager, its status dialog and the
// progress panel, and the user-info keys of "UpdateProgress".

#include <map>
#include <string>

namespace panorell {

inline const char* const kShowWindow = "ShowWindow";
inline const char* const kUpdateProgress = "UpdateProgress";
inline const char* const kHideWindow = "HideWindow";
inline const char* const kCancelStitching = "CancelStitching";

inline const char* const kStitchStage = "StitchStage";
inline const char* const kCount = "Count";
inline const char* const kMaxCount = "MaxCount";
// In the user info of "HideWindow": 1 when the stitch wrote its picture.
inline const char* const kPictureWritten = "PictureWritten";

// The user info of "UpdateProgress" (the three numbers by key) and of "HideWindow".
using ProgressInfo = std::map<std::string, int>;

}  // namespace panorell
