#pragma once
// Text a person typed or pasted, without the blanks, tabs, CRs and line ends that a
// terminal or a copy left around it.

#include <string>

std::string TrimBlanks(const std::string& text);
