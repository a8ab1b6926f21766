#pragma once
// What a headless shell wrote, run with a page-driver script: its exit status, its
// standard error, and its standard output as parsed JSON lines.

#include "RunProgram.h"

#include <json/json.h>

#include <sstream>
#include <string>
#include <vector>

struct PageRun {
    int exitCode = -1;
    bool endedBySignal = false;
    std::vector<Json::Value> lines;  // standard output, each line parsed
    std::string err;
    bool allJson = true;

    // The lines whose member key holds the text.
    std::vector<Json::Value> Of(const std::string& key, const std::string& value) const
    {
        std::vector<Json::Value> found;
        for (const Json::Value& line : lines)
            if (line.isObject() && line[key].isString() && line[key].asString() == value)
                found.push_back(line);
        return found;
    }
    // The texts of that member, line by line.
    std::vector<std::string> Texts(const std::string& key) const
    {
        std::vector<std::string> found;
        for (const Json::Value& line : lines)
            if (line.isObject() && line[key].isString())
                found.push_back(line[key].asString());
        return found;
    }
    // The argument lists of the calls of that page function, in order.
    std::vector<Json::Value> ArgsOf(const std::string& function) const
    {
        std::vector<Json::Value> found;
        for (const Json::Value& line : Of("page", function))
            found.push_back(line["args"]);
        return found;
    }
    // The lines that have the member.
    std::vector<Json::Value> With(const std::string& key) const
    {
        std::vector<Json::Value> found;
        for (const Json::Value& line : lines)
            if (line.isObject() && line.isMember(key))
                found.push_back(line);
        return found;
    }
};

inline PageRun ParsePageRun(const ProgramRun& program)
{
    PageRun run;
    run.exitCode = program.exitCode;
    run.endedBySignal = program.endedBySignal;
    run.err = program.err;
    std::istringstream out(program.out);
    for (std::string line; std::getline(out, line);) {
        Json::Value value;
        std::istringstream in(line);
        if (!Json::parseFromStream(Json::CharReaderBuilder(), in, &value, nullptr) || !value.isObject())
            run.allJson = false;
        run.lines.push_back(value);
    }
    return run;
}
