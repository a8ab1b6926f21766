#pragma once
// The one error the engine raises for a fatal condition (a missing setting, a file
// that cannot be read or written, an impossible size). Whoever runs the engine
// catches it and reports it; the engine itself never ends the process for it.

#include <stdexcept>
#include <string>

class CEngineError : public std::runtime_error {
public:
    explicit CEngineError(const std::string& message) : std::runtime_error(message) {}
};
