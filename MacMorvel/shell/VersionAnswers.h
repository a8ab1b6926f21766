#pragma once
// The texts of the version answers, each version JSON-escaped.

#include <string>

std::string VersionAnswer(const std::string& current);
std::string NewerVersionAnswer(const std::string& version, const std::string& current);
