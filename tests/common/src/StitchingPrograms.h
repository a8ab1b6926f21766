#pragma once
// The four programs that stitch, each run as itself: morvstitch and panorell from a
// terminal, the two desktop shells by a page script.

#include <json/json.h>

#include <string>
#include <vector>

enum class Program { MorvStitch, Panorell, MacMorvel, Winkestrix };

inline const char* NameOf(Program program)
{
    switch (program) {
    case Program::MorvStitch:
        return "morvstitch";
    case Program::Panorell:
        return "panorell";
    case Program::MacMorvel:
        return "MacMorvel";
    case Program::Winkestrix:
        return "winkestrix";
    }
    return "";
}

// The macOS page's scan paths: absolute ones without their leading slash.
inline Json::Value MacPagePaths(const std::vector<std::string>& paths)
{
    Json::Value array(Json::arrayValue);
    for (const std::string& path : paths)
        array.append(path.substr(1));
    return array;
}
