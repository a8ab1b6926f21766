#pragma once
// A command line: the program, switches ("--name" or "--name=value", names compared in
// lower case) and the other arguments; "--" ends the switches. The global command line
// is a read-only copy of the process's own, made when the library starts.

#include "CefBase.h"
#include "CefString.h"

#include <map>
#include <string>
#include <vector>

namespace cef {

class CefCommandLine : public virtual CefBase {
public:
    using ArgumentList = std::vector<CefString>;
    using SwitchMap = std::map<CefString, CefString>;

    static CefRefPtr<CefCommandLine> CreateCommandLine();
    static CefRefPtr<CefCommandLine> GetGlobalCommandLine();

    bool IsValid() const { return true; }
    bool IsReadOnly() const { return m_readOnly; }
    CefRefPtr<CefCommandLine> Copy() const;

    void InitFromArgv(int argc, const char* const* argv);
    // A whole Windows command line, split by the Windows rules.
    void InitFromString(const CefString& commandLine);
    void Reset();

    // The program and every switch and argument, quoted by the Windows rules.
    CefString GetCommandLineString() const;
    CefString GetProgram() const { return m_program; }
    void SetProgram(const CefString& program);

    bool HasSwitches() const { return !m_switches.empty(); }
    bool HasSwitch(const CefString& name) const;
    // The empty text for a switch without a value or one that is absent.
    CefString GetSwitchValue(const CefString& name) const;
    void GetSwitches(SwitchMap& switches) const { switches = SwitchMap(m_switches.begin(), m_switches.end()); }
    void AppendSwitch(const CefString& name);
    void AppendSwitchWithValue(const CefString& name, const CefString& value);

    bool HasArguments() const { return !m_arguments.empty(); }
    void GetArguments(ArgumentList& arguments) const { arguments = m_arguments; }
    void AppendArgument(const CefString& argument);

    // Makes the process's global command line from its Windows command line.
    static void ResetGlobalFromProcess();

private:
    void InitFromWords(const std::vector<std::wstring>& words);

    bool m_readOnly = false;
    CefString m_program;
    std::vector<std::pair<CefString, CefString>> m_switches;  // in the order given
    ArgumentList m_arguments;
};

}  // namespace cef
