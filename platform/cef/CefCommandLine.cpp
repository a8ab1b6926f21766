/*
 * Parses, holds and rebuilds a command line. Words come either from argv, widened from UTF-8, or
 * from a whole Windows string split by the Windows rules, and InitFromWords sorts them into the
 * program, switches with lowered names and values, and plain arguments. The process-wide global is
 * built lazily under a mutex from the process's own command line and then marked read-only, after
 * which every mutator returns without effect. GetCommandLineString reverses the parse and inserts
 * a "--" whenever an argument would otherwise read as a switch.
 */
#include "CefCommandLine.h"

#include "CommandLineText.h"
#include "ProcessInfo.h"
#include "WideText.h"

#include <algorithm>
#include <mutex>

namespace cef {
namespace {

// Held only while reading or replacing the g_global pointer; the object it publishes is already
// read-only.
std::mutex g_globalMutex;
CefRefPtr<CefCommandLine> g_global;

// Lowers only ASCII A to Z, so "Enable-GPU" becomes "enable-gpu" while non-ASCII letters keep
// their case. Every stored name and every lookup key passes through here, which is what makes
// switch lookups case-insensitive.
CefString Lowered(const CefString& name)
{
    std::u16string text = name.ToString16();
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; });
    return CefString(text);
}

}  // namespace

CefRefPtr<CefCommandLine> CefCommandLine::CreateCommandLine() { return new CefCommandLine; }

// The lock is dropped before ResetGlobalFromProcess because that call takes the same non-recursive
// mutex; the second lock then reads whatever was published.
CefRefPtr<CefCommandLine> CefCommandLine::GetGlobalCommandLine()
{
    {
        std::lock_guard<std::mutex> lock(g_globalMutex);
        if (g_global)
            return g_global;
    }
    ResetGlobalFromProcess();
    std::lock_guard<std::mutex> lock(g_globalMutex);
    return g_global;
}

void CefCommandLine::ResetGlobalFromProcess()
{
    CefRefPtr<CefCommandLine> global = CreateCommandLine();
    global->InitFromString(win32::GetCommandLineW());
    // Set only after parsing, because InitFromWords returns at once on a read-only line and would
    // leave it empty.
    global->m_readOnly = true;
    std::lock_guard<std::mutex> lock(g_globalMutex);
    g_global = global;
}

// m_readOnly is not copied, so a copy of the global line can be changed.
CefRefPtr<CefCommandLine> CefCommandLine::Copy() const
{
    CefRefPtr<CefCommandLine> copy = CreateCommandLine();
    copy->m_program = m_program;
    copy->m_switches = m_switches;
    copy->m_arguments = m_arguments;
    return copy;
}

void CefCommandLine::InitFromArgv(int argc, const char* const* argv)
{
    std::vector<std::wstring> words;
    for (int i = 0; i < argc; ++i)
        words.push_back(win32::Utf8ToWide(argv[i] ? argv[i] : ""));
    InitFromWords(words);
}

void CefCommandLine::InitFromString(const CefString& commandLine)
{
    InitFromWords(win32::SplitCommandLine(commandLine.ToWString()));
}

void CefCommandLine::InitFromWords(const std::vector<std::wstring>& words)
{
    if (m_readOnly)
        return;
    Reset();
    if (words.empty())
        return;
    m_program = words[0];
    bool switchesEnded = false;
    // Example: "app --Port=80 --a=b=c -- --x y" gives the switches port=80 and a="b=c", and the
    // arguments "--x" and "y". A single-dash "-x" is an argument, and "--=v" yields an empty name
    // that AppendSwitchWithValue drops.
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::wstring& word = words[i];
        if (!switchesEnded && word == L"--") {
            switchesEnded = true;
        } else if (!switchesEnded && word.size() > 2 && word.compare(0, 2, L"--") == 0) {
            const std::size_t equals = word.find(L'=');
            if (equals == std::wstring::npos)
                AppendSwitch(word.substr(2));
            else
                AppendSwitchWithValue(word.substr(2, equals - 2), word.substr(equals + 1));
        } else {
            m_arguments.push_back(word);
        }
    }
}

void CefCommandLine::Reset()
{
    if (m_readOnly)
        return;
    m_program.clear();
    m_switches.clear();
    m_arguments.clear();
}

CefString CefCommandLine::GetCommandLineString() const
{
    // A switch with an empty value is written bare, so "--name=" comes back as "--name".
    std::vector<std::wstring> words = {m_program.ToWString()};
    for (const auto& [name, value] : m_switches)
        words.push_back(L"--" + name.ToWString() + (value.empty() ? L"" : L"=" + value.ToWString()));
    // Arguments that would read as switches follow the end of the switches.
    if (std::any_of(m_arguments.begin(), m_arguments.end(),
                    [](const CefString& argument) { return argument.ToWString().rfind(L"--", 0) == 0; }))
        words.push_back(L"--");
    for (const auto& argument : m_arguments)
        words.push_back(argument.ToWString());
    return win32::JoinCommandLine(words);
}

void CefCommandLine::SetProgram(const CefString& program)
{
    if (!m_readOnly)
        m_program = program;
}

bool CefCommandLine::HasSwitch(const CefString& name) const
{
    const CefString key = Lowered(name);
    // This is a linear scan over the ordered pairs, so a duplicate name does not matter here.
    return std::any_of(m_switches.begin(), m_switches.end(), [&](const auto& entry) { return entry.first == key; });
}

CefString CefCommandLine::GetSwitchValue(const CefString& name) const
{
    const CefString key = Lowered(name);
    // The last occurrence of a switch given twice wins.
    for (auto it = m_switches.rbegin(); it != m_switches.rend(); ++it)
        if (it->first == key)
            return it->second;
    return CefString();
}

void CefCommandLine::AppendSwitch(const CefString& name) { AppendSwitchWithValue(name, CefString()); }

void CefCommandLine::AppendSwitchWithValue(const CefString& name, const CefString& value)
{
    // An empty name is dropped silently, like any change to a read-only line.
    if (!m_readOnly && !name.empty())
        m_switches.emplace_back(Lowered(name), value);
}

void CefCommandLine::AppendArgument(const CefString& argument)
{
    if (!m_readOnly)
        m_arguments.push_back(argument);
}

}  // namespace cef
