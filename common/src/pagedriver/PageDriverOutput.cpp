#include "PageDriverOutput.h"

#include "JsonText.h"

namespace pagedriver {

void PageDriverOutput::Emit(const std::string& line, const std::string& counted)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::fwrite(line.data(), 1, line.size(), m_out);
        std::fputc('\n', m_out);
        std::fflush(m_out);
        if (!counted.empty())
            ++m_counts[counted];
    }
    m_written.notify_all();
}

void PageDriverOutput::Page(const std::string& function, const Json::Value& args)
{
    Emit("{\"page\":" + QuoteJson(function) + ",\"args\":" + CompactJson(args) + "}", ValidUtf8(function));
}

void PageDriverOutput::Ui(const std::string& kind, const Json::Value& fields)
{
    std::string line = "{\"ui\":" + QuoteJson(kind);
    if (fields.isObject())
        for (const std::string& name : fields.getMemberNames())
            if (name != "ui")
                line += "," + QuoteJson(name) + ":" + CompactJson(fields[name]);
    Emit(line + "}", "ui:" + ValidUtf8(kind));
}

void PageDriverOutput::Stdout(const std::string& text)
{
    Emit("{\"stdout\":" + QuoteJson(text) + "}", "");
}

void PageDriverOutput::Error(const std::string& text)
{
    Emit("{\"error\":" + QuoteJson(text) + "}", "");
}

void PageDriverOutput::Result(const Json::Value& value)
{
    Emit("{\"result\":" + CompactJson(value) + "}", "");
}

void PageDriverOutput::Exception(const std::string& text)
{
    Emit("{\"exception\":" + QuoteJson(text) + "}", "");
}

int PageDriverOutput::Count(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_counts.find(name);
    return it == m_counts.end() ? 0 : it->second;
}

bool PageDriverOutput::WaitFor(const std::string& name, int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_written.wait_for(lock, timeout, [&] {
        auto it = m_counts.find(name);
        return it != m_counts.end() && it->second >= count;
    });
}

}  // namespace pagedriver
