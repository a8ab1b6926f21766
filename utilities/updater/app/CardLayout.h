#pragma once
// What the updater knows of the scanner's SD card and of its own bundle.

namespace updater {

// Marks of a card.
inline const char* const kScanFolder = "DCIM/100_SCAN";
inline const char* const kSoftwareFolder = "KestrixFiles";
inline const char* const kSoftwareProgram = "Kestrix.exe";

// Old desktop-software files the update removes, in order.
inline const char* const kRemovedItems[] = {"KestrixFiles", "autorun.aru", "Mac/UsersGuide.pdf"};

inline const char* const kBundleIcon = "icon.icns";
inline const char* const kVolumeIcon = ".VolumeIcon.icns";
inline const char* const kPreparedCardName = "MORVEL";

// The custom-icon tools of the bundle: one from 10.7 on, the other before.
inline const char* const kSetFileTool = "SetFile";
inline const char* const kOlderSetFileTool = "SetFile2";

// The localized table and its keys.
inline const char* const kInformationTable = "Information";
inline const char* const kWrongCardNameKey = "WrongCardName";
inline const char* const kNoCardsFoundKey = "NoCardsFound";

}  // namespace updater
