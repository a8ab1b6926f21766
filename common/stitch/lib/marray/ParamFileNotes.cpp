/*
 * Names each pair of setting and text once, under the mutex, as a line of the kept list and the
 * log; Notes returns a copy of that list.
 */
#include "ParamFileNotes.h"

#include "EngineLog.h"

#include <cstdio>

void CParamFileNotes::NotWhole(const std::string& setting, const std::string& text, const std::string& readAs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A pair already in the set was named by an earlier read, from this store or one sharing it,
    // so nothing is added.
    if (!m_named.emplace(setting, text).second)
        return;
    m_notes.push_back(m_fileName + ": " + setting + " \"" + text + "\" is not a plain number; it is read as " + readAs);
    EngineLogf("%s\n", m_notes.back().c_str());
}

std::vector<std::string> CParamFileNotes::Notes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_notes;
}
