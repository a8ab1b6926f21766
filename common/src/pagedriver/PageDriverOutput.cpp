/*
 * Writes the shell's JSON lines through one private Emit. Emit masks each line unless it is a page
 * call, then writes and flushes it under the mutex. For page calls and ui shows it also records
 * the arguments or fields under a counted name. Count and WaitFor read that record under the same
 * mutex, and WaitFor sleeps on the condition variable that Emit signals after every line. Long
 * texts are turned into digests both when recorded and in a wait's values, so the two sides always
 * compare the same form.
 */
#include "PageDriverOutput.h"

#include <cstdlib>
#include <functional>
#include <string_view>

#include "JsonText.h"

namespace pagedriver {

namespace {

// Numbers compare by value, so a script's 100 matches a page's 100.0. The bool checks make a
// boolean match only another boolean, never 1 or 0 through asDouble.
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
    // A where that is not an object (null by default) sets no condition, so every recorded line
    // matches it.
    if (!where.isObject())
        return true;
    for (const std::string& name : where.getMemberNames()) {
        Json::Value part;
        if (content.isArray()) {
            char* end = nullptr;
            // Array keys must be whole decimal indices: "2" picks the third argument, while "",
            // "x", "2a" or an index past the end make the line fail to match.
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

// A line of one member whose value is the text.
std::string Wrapped(const char* name, const std::string& text)
{
    // The name goes in unescaped, so only plain literal names like the fixed ones below belong
    // here; the text itself is quoted and escaped.
    std::string line = "{\"";
    line += name;
    line += "\":";
    AppendQuotedJson(line, text);
    line += '}';
    return line;
}

}  // namespace

// Recurses through arrays and objects, keeping every value except strings over kLongestKeptText.
// For example, a 5000-byte text becomes {"$textDigest": its std::hash as decimal text,
// "$textBytes": 5000}. Count and WaitFor pass their where through this too, so a long text in a
// wait matches a recorded one exactly when hash and length agree.
Json::Value KeptForWaits(const Json::Value& value)
{
    if (value.isString()) {
        const char* begin = nullptr;
        const char* end = nullptr;
        // Reading by range counts any embedded NUL bytes in both the length and the hash.
        value.getString(&begin, &end);
        const std::string_view text(begin, static_cast<std::size_t>(end - begin));
        if (text.size() <= kLongestKeptText)
            return value;
        Json::Value digest(Json::objectValue);
        digest["$textDigest"] = std::to_string(std::hash<std::string_view>()(text));
        digest["$textBytes"] = static_cast<Json::UInt64>(text.size());
        return digest;
    }
    if (value.isArray()) {
        Json::Value kept(Json::arrayValue);
        for (const Json::Value& element : value)
            kept.append(KeptForWaits(element));
        return kept;
    }
    if (value.isObject()) {
        Json::Value kept(Json::objectValue);
        for (const std::string& name : value.getMemberNames())
            kept[name] = KeptForWaits(value[name]);
        return kept;
    }
    return value;
}

void PageDriverOutput::SetLineMask(LineMask mask)
{
    // Under the lock, so Emit copies either the old mask or the new one, never one half assigned.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mask = std::move(mask);
}

void PageDriverOutput::Emit(std::string line, const std::string& counted, const Json::Value& content, bool masked)
{
    LineMask mask;
    if (masked) {
        // Masked outside the lock: the mask may take locks of its own.
        std::lock_guard<std::mutex> lock(m_mutex);
        // Emit runs a copy, so SetLineMask may replace m_mask while this line is still being
        // masked.
        mask = m_mask;
    }
    if (mask)
        line = mask(std::move(line));
    // Only page and ui lines are counted, so the other kinds skip the conversion. It runs before
    // the lock so that hashing long texts does not hold it.
    Json::Value kept = counted.empty() ? Json::Value() : KeptForWaits(content);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Writing, newline and flush share one lock, so lines from two threads never interleave.
        // The record is added in the same block, so a waiter that sees the count knows the line is
        // already out.
        std::fwrite(line.data(), 1, line.size(), m_out);
        std::fputc('\n', m_out);
        std::fflush(m_out);
        if (!counted.empty())
            m_seen[counted].push_back(std::move(kept));
    }
    // Each waiter rechecks its own count, so waking it for an unrelated line does no harm.
    m_written.notify_all();
}

void PageDriverOutput::Page(const std::string& function, const Json::Value& args)
{
    std::string line = "{\"page\":";
    AppendQuotedJson(line, function);
    line += ",\"args\":";
    AppendCompactJson(line, args);
    line += '}';
    // Counted under the function name with no prefix. Passing false keeps the page's own call line
    // out of the mask.
    Emit(std::move(line), ValidUtf8(function), args, false);
}

void PageDriverOutput::Ui(const std::string& kind, const Json::Value& fields)
{
    std::string line = "{\"ui\":";
    AppendQuotedJson(line, kind);
    // A non-object fields writes just {"ui":KIND}. Only the written line drops a member named
    // "ui"; the record keeps all of fields.
    if (fields.isObject())
        for (const std::string& name : fields.getMemberNames())
            if (name != "ui") {
                line += ',';
                AppendQuotedJson(line, name);
                line += ':';
                AppendCompactJson(line, fields[name]);
            }
    line += '}';
    // The "ui:" prefix keeps a ui kind apart from a page function of the same name.
    Emit(std::move(line), "ui:" + ValidUtf8(kind), fields);
}

void PageDriverOutput::Stdout(const std::string& text)
{
    Emit(Wrapped("stdout", text), "", Json::Value());
}

void PageDriverOutput::Error(const std::string& text)
{
    Emit(Wrapped("error", text), "", Json::Value());
}

void PageDriverOutput::Result(const Json::Value& value)
{
    std::string line = "{\"result\":";
    AppendCompactJson(line, value);
    line += '}';
    Emit(std::move(line), "", Json::Value());
}

void PageDriverOutput::Exception(const std::string& text)
{
    Emit(Wrapped("exception", text), "", Json::Value());
}

// An unknown name gives 0. Otherwise each recorded line adds 1 when it matches where.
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
    // where is converted before the lock is taken, just as Emit converts content, so long texts
    // are hashed without holding it.
    const Json::Value kept = KeptForWaits(where);
    std::lock_guard<std::mutex> lock(m_mutex);
    return CountLocked(name, kept);
}

bool PageDriverOutput::WaitFor(const std::string& name, int count, std::chrono::milliseconds timeout,
                               const Json::Value& where) const
{
    const Json::Value kept = KeptForWaits(where);
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate is checked before any sleep, so a count already reached (or count 0) returns
    // true at once. At timeout, the result is the predicate's last value.
    return m_written.wait_for(lock, timeout, [&] { return CountLocked(name, kept) >= count; });
}

}  // namespace pagedriver
