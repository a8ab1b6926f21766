#pragma once
// A page command's work, with what it throws logged as the handler's own exception.

#include <exception>
#include <string>

#include "Log.h"

// False when the work threw.
template <typename Work>
bool CaughtAs(const char* handler, Work work)
{
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        cocoa::Log(std::string("Exception in ") + handler + ": " + e.what());
    } catch (...) {
        cocoa::Log(std::string("Exception in ") + handler + ": unknown exception");
    }
    return false;
}
