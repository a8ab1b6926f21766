/*
 * Turns each UiSink show into one line of text. LineOf formats the fields by kind. Show makes
 * control characters harmless, then writes the line under a mutex so that lines from different
 * threads never mix.
 */
#include "TerminalStatus.h"

#include "JsonText.h"

std::string TerminalStatus::LineOf(const std::string& kind, const Json::Value& fields)
{
    const std::string action = fields["action"].asString();
    if (kind == "button")
        return fields["button"].asString() + ": \"" + fields["title"].asString() + "\" (" +
               (fields["enabled"].asBool() ? "enabled" : "disabled") + ")";
    if (kind == "loginWindow") {
        if (action == "load")
            return "login window: load " + fields["url"].asString();
        if (action == "label")
            return "login window: " + fields["text"].asString();
        return "login window: " + action;
    }
    if (kind == "window")
        return fields["window"].asString() + " window: " + action;
    // A total of 0 is how the progress panel announces a new file.
    if (kind == "progress" && fields["total"].asUInt64() == 0)
        return fields["file"].asString() + ": starting";
    if (kind == "progress")
        return fields["file"].asString() + ": " + fields["sent"].asString() + " of " + fields["total"].asString() +
               " bytes";
    if (kind == "progressPanel")
        return "progress: " + action;
    // Unknown kinds still show up, as their fields in compact JSON.
    return kind + ": " + pagedriver::CompactJson(fields);
}

void TerminalStatus::Show(const std::string& kind, const Json::Value& fields)
{
    // Names and titles come from the network: they must not drive the terminal.
    std::string line = LineOf(kind, fields);
    // Bytes 0x80 and above are kept, so UTF-8 names pass through. Tabs and newlines are replaced
    // as well, which keeps each show to one line.
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    line += "\n";
    std::lock_guard<std::mutex> lock(m_mutex);
    std::fputs(line.c_str(), m_out);
    std::fflush(m_out);
}
