#pragma once
// Backend request lines built from outside data (paths, page arguments): each such
// argument goes in double quotes, and one that holds a double quote, CR, LF or NUL is
// refused, so that it can never end its quotes or start a second request.

#include <string>
#include <vector>

// False for an argument that cannot be quoted safely.
bool QuoteBackendArgument(const std::string& argument, std::string& quoted);
// Every argument quoted, single blanks between; false when one is refused.
bool QuotedBackendLine(const std::vector<std::string>& arguments, std::string& line);
