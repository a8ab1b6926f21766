/*
 * Builds quoted backend request arguments, refusing any that holds a character able to end its
 * quotes or split the line.
 */
#include "BackendLine.h"

bool QuoteBackendArgument(const std::string& argument, std::string& quoted)
{
    // The length 4 keeps the NUL in the set; a plain literal would stop before it.
    if (argument.find_first_of(std::string("\"\r\n\0", 4)) != std::string::npos)
        return false;
    quoted = "\"" + argument + "\"";
    return true;
}

bool QuotedBackendLine(const std::vector<std::string>& arguments, std::string& line)
{
    std::string built;
    for (const std::string& argument : arguments) {
        std::string quoted;
        if (!QuoteBackendArgument(argument, quoted))
            return false;
        if (!built.empty())
            built += ' ';
        built += quoted;
    }
    line = built;
    return true;
}
