#include "PageDriverOutput.h"

#include <cstdlib>

#include "JsonText.h"

namespace pagedriver {

namespace {

bool SameValue(const Json::Value& a, const Json::Value& b)
{
    // 100 and 100.0 are one number to the page.
    if (a.isNumeric() && b.isNumeric() && !a.isBool() && !b.isBool())
        return a.asDouble() == b.asDouble();
    return a == b;
}

// The argument at index NAME of an array, the member NAME of an object.
bool Matches(const Json::Value& content, const Json::Value& where)
{
    if (!where.isObject())
        return true;
    for (const std::string& name : where.getMemberNames()) {
        Json::Value part;
        if (content.isArray()) {
            char* end = nullptr;
            const unsigned long index = std::strtoul(name.c_str(), &end, 10);
            if (name.empty() || *end != '\0' || index >= content.size())
                return false;
            part = content[static_cast<Json::ArrayIndex>(index)];
        } else if (content.isObject() && content.isMember(name)) {
            part = content[name];
        } else {
            return false;
        }
        // An object matches by its members, as where itself does: an argument that is a
        // list can be matched by its items.
        const bool nested = where[name].isObject() && (part.isArray() || part.isObject());
        if (nested ? !Matches(part, where[name]) : !SameValue(part, where[name]))
            return false;
    }
    return true;
}

}  // namespace

void PageDriverOutput::SetLineMask(LineMask mask)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mask = std::move(mask);
}

void PageDriverOutput::Emit(const std::string& line, const std::string& counted, const Json::Value& content,
                            bool masked)
{
    LineMask mask;
    if (masked) {
        // Masked outside the lock: the mask may take locks of its own.
        std::lock_guard<std::mutex> lock(m_mutex);
        mask = m_mask;
    }
    const std::string written = mask ? mask(line) : line;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::fwrite(written.data(), 1, written.size(), m_out);
        std::fputc('\n', m_out);
        std::fflush(m_out);
        if (!counted.empty())
            m_seen[counted].push_back(content);
    }
    m_written.notify_all();
}

void PageDriverOutput::Page(const std::string& function, const Json::Value& args)
{
    Emit("{\"page\":" + QuoteJson(function) + ",\"args\":" + CompactJson(args) + "}", ValidUtf8(function), args,
         false);
}

void PageDriverOutput::Ui(const std::string& kind, const Json::Value& fields)
{
    std::string line = "{\"ui\":" + QuoteJson(kind);
    if (fields.isObject())
        for (const std::string& name : fields.getMemberNames())
            if (name != "ui")
                line += "," + QuoteJson(name) + ":" + CompactJson(fields[name]);
    Emit(line + "}", "ui:" + ValidUtf8(kind), fields);
}

void PageDriverOutput::Stdout(const std::string& text)
{
    Emit("{\"stdout\":" + QuoteJson(text) + "}", "", Json::Value());
}

void PageDriverOutput::Error(const std::string& text)
{
    Emit("{\"error\":" + QuoteJson(text) + "}", "", Json::Value());
}

void PageDriverOutput::Result(const Json::Value& value)
{
    Emit("{\"result\":" + CompactJson(value) + "}", "", Json::Value());
}

void PageDriverOutput::Exception(const std::string& text)
{
    Emit("{\"exception\":" + QuoteJson(text) + "}", "", Json::Value());
}

int PageDriverOutput::CountLocked(const std::string& name, const Json::Value& where) const
{
    auto it = m_seen.find(name);
    if (it == m_seen.end())
        return 0;
    int count = 0;
    for (const Json::Value& content : it->second)
        count += Matches(content, where);
    return count;
}

int PageDriverOutput::Count(const std::string& name, const Json::Value& where) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return CountLocked(name, where);
}

bool PageDriverOutput::WaitFor(const std::string& name, int count, std::chrono::milliseconds timeout,
                               const Json::Value& where) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_written.wait_for(lock, timeout, [&] { return CountLocked(name, where) >= count; });
}

}  // namespace pagedriver
