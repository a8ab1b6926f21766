#pragma once
// A temporary folder laid out for the fake backend (README.md beside this file): the
// resource folder where it logs, and reads its modes and canned replies; for the
// Windows layout also the program folder, with the fake linked in as its Python.
// Needs FAKE_BACKEND_PROGRAM (CMake: morvel_use_fake_backend).

#include "TempFolder.h"
#include "WaitUntil.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <vector>

enum class FakeLayout { Mac, Win };

inline std::string FakeBackendProgram() { return FAKE_BACKEND_PROGRAM; }

class FakeBackendFolder {
public:
    explicit FakeBackendFolder(FakeLayout layout) : m_folder("fakebackend"), m_layout(layout)
    {
        if (layout == FakeLayout::Mac) {
            m_resource = m_folder.Path("Resources");
        } else {
            m_program = m_folder.Path("program");
            m_resource = m_program + "/resource";
            std::filesystem::create_directories(m_resource + "/python");
            std::filesystem::create_symlink(FakeBackendProgram(), m_resource + "/python/python.exe");
        }
        std::filesystem::create_directories(m_resource + "/scripts");
        set_modes("");
    }

    FakeLayout layout() const { return m_layout; }
    const std::string& resource_folder() const { return m_resource; }
    const std::string& program_folder() const { return m_program; }  // Windows layout
    std::string path(const std::string& name) const { return m_folder.Path(name); }

    // Mode words of the README, blank-separated. The fake ends its replies as the
    // layout's form expects, or as the other form does when `other_terminator`.
    void set_modes(const std::string& words, bool other_terminator = false)
    {
        const bool crlf = (m_layout == FakeLayout::Win) != other_terminator;
        std::ofstream(m_resource + "/fake-modes") << words << (crlf ? " crlf" : " lf") << "\n";
    }
    void set_reply(const std::string& command, const std::string& text)
    {
        std::filesystem::create_directories(m_resource + "/fake-replies");
        std::ofstream(m_resource + "/fake-replies/" + command + ".json", std::ios::binary) << text;
    }

    std::string requests() const { return read("fake-requests.txt"); }
    std::vector<std::string> arguments() const
    {
        std::vector<std::string> lines;
        std::istringstream text(read("fake-argv.txt"));
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }
    // The arguments the layout's form of the channel starts the fake with (the macOS
    // form told to take the fake as its interpreter).
    std::vector<std::string> expected_arguments() const
    {
        const std::string interpreter =
            m_layout == FakeLayout::Mac ? FakeBackendProgram() : m_resource + "/python/python.exe";
        return {interpreter, m_resource + "/scripts/main.py", m_resource, "no_prompt"};
    }
    // "N target" a line: the descriptors the fake found open when it started.
    std::string descriptors() const { return read("fake-fds.txt"); }

    // Whether the fake has wholly written `count` replies of reply-twice or stray-lines
    // within `limit`.
    bool wait_for_sent(std::size_t count, std::chrono::seconds limit = std::chrono::seconds(30)) const
    {
        return WaitUntil(
            [&] {
                const std::string sent = read("fake-sent.txt");
                return static_cast<std::size_t>(std::count(sent.begin(), sent.end(), '\n')) >= count;
            },
            limit);
    }
    // The processes orphan-holds-output left.
    std::vector<pid_t> orphan_pids() const
    {
        std::vector<pid_t> pids;
        std::istringstream text(read("fake-orphan-pids.txt"));
        for (pid_t pid = 0; text >> pid;)
            pids.push_back(pid);
        return pids;
    }

    // Whether the fake has received `bytes` within `limit`.
    bool wait_for_requests(const std::string& bytes, std::chrono::seconds limit = std::chrono::seconds(30)) const
    {
        return WaitUntil([&] { return requests().find(bytes) != std::string::npos; }, limit);
    }

private:
    std::string read(const std::string& name) const
    {
        std::ifstream in(m_resource + "/" + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    CTempFolder m_folder;
    FakeLayout m_layout;
    std::string m_program, m_resource;
};
