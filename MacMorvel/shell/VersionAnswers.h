#pragma once
// The texts of the version answers, each version JSON-escaped.

#include <string>

std::string VersionAnswer(const std::string& current);
std::string NewerVersionAnswer(const std::string& version, const std::string& current);
// A check that could not be made: the form of the answer without a newer version,
// with the status "error" that the page knows from the other failed answers.
std::string FailedVersionAnswer(const std::string& current);
