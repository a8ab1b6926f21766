#pragma once
// What the audio threads and the operations that start them share inside the unit.

#include <string>

#include "AudioSyncData.h"

// The last acts of a record or play thread (or of a start that failed): clear its
// flags and count it ended. The thread must not touch sync afterwards.
void FinishRecordThread(AudioSyncData* sync);
void FinishPlayThread(AudioSyncData* sync);

// Writes the line on standard error and keeps it for LastAudioFailure.
void ReportAudioFailure(const std::string& line);
