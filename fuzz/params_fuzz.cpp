// params.txt: any text a user may put beside the program.

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzInputFile.h"
#include "Parameter.h"

// Each input is treated as a params file; after it is read, every stored name and value pair must
// keep the parser's rules, and every getter must take it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Static, so one file is reused by every run; Hold puts this input's bytes in it and gives its
    // path.
    static CFuzzInputFile file(".txt");
    const std::string& path = file.Hold(data, size);

    CParameter params;
    params.Set("logType", 2);
    params.ReadParamFile(path.c_str());
    // The two lists are parallel: index i pairs name i with value i.
    FUZZ_CHECK(params.m_names.size() == params.m_values.size());
    for (std::size_t i = 0; i < params.m_names.size(); ++i) {
        const std::string& name = params.m_names[i];
        const std::string& value = params.m_values[i];
        // A stored name is never empty, never starts with '#' and holds no whitespace.
        FUZZ_CHECK(!name.empty() && name[0] != '#');
        for (char c : name)
            FUZZ_CHECK(c != '\n' && !std::isspace(static_cast<unsigned char>(c)));
        // A stored value holds no "//" or line break and does not end in space, tab or carriage
        // return.
        FUZZ_CHECK(value.find("//") == std::string::npos && value.find('\n') == std::string::npos);
        FUZZ_CHECK(value.empty() || std::string(" \t\r").find(value.back()) == std::string::npos);
        // Each name is stored once.
        for (std::size_t j = 0; j < i; ++j)
            FUZZ_CHECK(params.m_names[j] != name);
        if (name.find('\0') != std::string::npos)
            continue;  // stored, but no C string can name it
        // Gets must give back the stored text exactly; the other getters only have to run, and
        // their results are dropped.
        FUZZ_CHECK(params.Gets(name.c_str()) == value);
        params.Geti(name.c_str());
        params.Getf(name.c_str());
        params.Getb(name.c_str());
    }
    // A value that does not read whole is named once, however often it is read.
    const std::vector<std::string> notes = params.FileNotes();
    // At most one note per stored name.
    FUZZ_CHECK(notes.size() <= params.m_names.size());
    const CParameter copy = params;
    for (const std::string& name : copy.m_names) {
        if (name.find('\0') == std::string::npos)
            copy.Geti(name.c_str());
    }
    // Reading through `copy` must leave the notes of `params` as they were.
    FUZZ_CHECK(params.FileNotes() == notes);
    // SetNamed with each section name only has to finish.
    for (const char* section : {"mmatch", "sift", "ransac", "bundle", "render"}) {
        CParameter part;
        part.SetNamed(params, section);
    }
    return 0;
}
