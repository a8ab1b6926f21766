#pragma once
// The Windows program run inside the test: its entry on a thread of its own (which
// becomes its main thread), the page driver on the test's thread, a program folder in
// a temporary folder with the fake backend, output into a file read back as lines.

#include "DemoResources.h"
#include "HeadlessDriver.h"
#include "HeadlessScreen.h"
#include "MainWindowHandler.h"
#include "ProgramResources.h"
#include "ProgramState.h"
#include "Windows.h"
#include "fakebackend/FakeBackendFolder.h"

#include <json/json.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

namespace winkestrix::testing {

class InProcessProgram {
public:
    explicit InProcessProgram(bool ownLoop)
    {
        const std::string program = m_backend.program_folder() + "/winkestrix";
        std::filesystem::create_directories(m_backend.resource_folder() + "/html");
        std::ofstream(m_backend.resource_folder() + "/html/index.html") << "<html><body>page</body></html>";
        SetModuleFileName(Utf8ToWide(program));
        std::vector<std::string> argv = {program};
        if (ownLoop)
            argv.push_back("--multi-threaded-message-loop");
        SetProcessArguments(argv);
        RegisterProgramResources();
        RegisterDemoResources();
        g_mainHandler.store(nullptr);
    }
    ~InProcessProgram()
    {
        SetModuleFileName(L"");
        std::fclose(m_file);
    }

    HeadlessDriver& Driver() { return m_driver; }

    // Runs the program until the script has played and the main window has closed;
    // returns its exit status.
    int Play(const std::string& script)
    {
        std::promise<DWORD> mainThread;
        std::future<int> status = std::async(std::launch::async, [&] {
            mainThread.set_value(GetCurrentThreadId());
            return wWinMain(GetModuleHandleW(nullptr), nullptr, nullptr, SW_SHOWDEFAULT);
        });
        m_driver.SetMainThread(mainThread.get_future().get());
        std::istringstream lines(script);
        m_driver.Play(lines);
        return status.get();
    }

    std::vector<Json::Value> Lines()
    {
        std::fflush(m_file);
        std::rewind(m_file);
        std::vector<Json::Value> lines;
        char buffer[65536];
        while (std::fgets(buffer, sizeof buffer, m_file)) {
            Json::Value value;
            std::istringstream in(buffer);
            Json::parseFromStream(Json::CharReaderBuilder(), in, &value, nullptr);
            lines.push_back(value);
        }
        std::fseek(m_file, 0, SEEK_END);
        return lines;
    }
    std::vector<Json::Value> Of(const std::string& key, const std::string& value)
    {
        std::vector<Json::Value> found;
        for (const Json::Value& line : Lines())
            if (line[key].isString() && line[key].asString() == value)
                found.push_back(line);
        return found;
    }

private:
    FakeBackendFolder m_backend{FakeLayout::Win};
    std::FILE* m_file = std::tmpfile();
    pagedriver::PageDriverOutput m_out{m_file};
    HeadlessScreen m_screen{m_out};
    HeadlessDriver m_driver{m_out, m_screen};
};

}  // namespace winkestrix::testing
