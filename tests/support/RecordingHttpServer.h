/*
 * Runs the test HTTP server as a child process, learns its port from the first line it prints, and
 * later reads back what it recorded. The constructor spawns python3 with its standard output sent
 * down a pipe, then reads one line of the form "PORT n" from that pipe. Requests() and
 * WaitForRequests() do not talk to the server. They read the numbered head and body files it
 * leaves in the folder's log directory. Stop() ends and reaps the child; the destructor calls it,
 * and so does a constructor that fails after the spawn.
 */
#pragma once
// Starts recording_http_server.py (python3) on a free local port for the length of a
// test: every request it gets is kept (head and body), and each is answered as the
// plan says. See README.md in this folder for the plan's actions.

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

// Passed to posix_spawnp, so the server runs with this process's environment.
extern char** environ;

#ifndef MORVEL_TEST_DATA_DIR
#error "RecordingHttpServer.h needs MORVEL_TEST_DATA_DIR"
#endif

// path is the target up to its first '?', and query is what follows it; query stays empty when
// there is no '?'.
struct RecordedRequest {
    std::string method, target, path, query;
    std::vector<std::pair<std::string, std::string>> headers;  // as sent
    std::string head;                                           // request line and headers, raw
    std::string body;

    // The first header of that name, any letter case; empty when absent.
    std::string Header(const std::string& name) const
    {
        for (const auto& [key, value] : headers)
            if (SameNoCase(key, name))
                return value;
        return {};
    }
    bool HasHeader(const std::string& name) const
    {
        for (const auto& header : headers)
            if (SameNoCase(header.first, name))
                return true;
        return false;
    }

private:
    // Compares byte by byte after tolower, so "Content-Type" matches "content-type". Names of
    // different lengths fail at once.
    static bool SameNoCase(const std::string& a, const std::string& b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
                return false;
        return true;
    }
};

class CRecordingHttpServer {
public:
    // `planJson`: {"routes":{PATH:[ACTION,...]},"default":ACTION}. `tls`: serve HTTPS
    // with the test certificate (tests/data/http/localhost.pem), trusted by no one
    // unless told to.
    explicit CRecordingHttpServer(const std::string& planJson = "{}", bool tls = false) : m_folder("httpserver")
    {
        std::filesystem::create_directory(m_folder.path() / "log");
        // The child's standard output goes to the write end, and the parent reads the port from
        // the read end.
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            throw std::runtime_error("pipe");
        std::vector<std::string> args = {"python3", Script(), "--log-dir", m_folder.Path("log"), "--plan", planJson};
        if (tls) {
            args.insert(args.end(), {"--tls", CertificateFile(), KeyFile()});
            m_scheme = "https";
        }
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        const int spawned = posix_spawnp(&m_pid, "python3", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent drops its write end, so fgets sees end of file if the child exits without
        // printing, instead of blocking forever.
        close(pipeFds[1]);
        if (spawned != 0) {
            close(pipeFds[0]);
            throw std::runtime_error("cannot start python3");
        }
        FILE* out = fdopen(pipeFds[0], "r");
        // Reads at most 63 bytes of one line. Anything other than "PORT <number>" counts as a
        // failed start.
        char line[64] = {};
        const bool read = out != nullptr && std::fgets(line, sizeof line, out) != nullptr;
        if (out != nullptr)
            std::fclose(out);
        if (!read || std::sscanf(line, "PORT %d", &m_port) != 1) {
            // A throwing constructor runs no destructor, so the child is killed and reaped here
            // before the throw.
            Stop();
            throw std::runtime_error("the test HTTP server did not start");
        }
    }
    ~CRecordingHttpServer() { Stop(); }
    CRecordingHttpServer(const CRecordingHttpServer&) = delete;
    CRecordingHttpServer& operator=(const CRecordingHttpServer&) = delete;

    // "http://127.0.0.1:PORT" (https with tls), without a closing slash.
    std::string BaseAddress() const { return m_scheme + "://127.0.0.1:" + std::to_string(m_port); }
    int Port() const { return m_port; }

    static std::string CertificateFile() { return std::string(MORVEL_TEST_DATA_DIR) + "/http/localhost.pem"; }
    static std::string KeyFile() { return std::string(MORVEL_TEST_DATA_DIR) + "/http/localhost.key"; }

    // Every request recorded so far, in the order they came.
    std::vector<RecordedRequest> Requests() const
    {
        std::vector<RecordedRequest> requests;
        // Files are named 0001, 0002 and so on (%04d). The list ends at the first missing head
        // file.
        for (int n = 1;; ++n) {
            char stem[16];
            std::snprintf(stem, sizeof stem, "%04d", n);
            const std::filesystem::path head = m_folder.path() / "log" / (std::string(stem) + ".head");
            if (!std::filesystem::exists(head))
                return requests;
            requests.push_back(Parse(ReadAll(head), ReadAll(m_folder.path() / "log" / (std::string(stem) + ".body"))));
        }
    }

    // Waits until at least `count` requests have come; false after `seconds`.
    bool WaitForRequests(size_t count, double seconds = 20) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // Each pass rereads every recorded request from disk, polling every 10 ms until the count
        // is reached or the deadline passes.
        while (Requests().size() < count) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

private:
    static std::string Script() { return std::string(MORVEL_TEST_DATA_DIR) + "/../support/httpserver/recording_http_server.py"; }

    static std::string ReadAll(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static RecordedRequest Parse(const std::string& head, std::string body)
    {
        RecordedRequest request;
        request.head = head;
        request.body = std::move(body);
        std::istringstream lines(head);
        std::string line;
        // The first line is the request line. For "GET /a?b=1 HTTP/1.1" the method is "GET", the
        // target "/a?b=1", the path "/a" and the query "b=1".
        std::getline(lines, line);
        std::istringstream requestLine(line);
        requestLine >> request.method >> request.target;
        const size_t question = request.target.find('?');
        request.path = request.target.substr(0, question);
        if (question != std::string::npos)
            request.query = request.target.substr(question + 1);
        // Strips a trailing CR and skips lines with no colon, such as the blank line ending the
        // head. The value loses its leading spaces, the name is kept as sent, and repeated headers
        // are all kept in order.
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            const size_t colon = line.find(':');
            if (line.empty() || colon == std::string::npos)
                continue;
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            request.headers.emplace_back(line.substr(0, colon), value);
        }
        return request;
    }

    void Stop()
    {
        // A pid of zero or less means not started or already stopped, so a second call does
        // nothing.
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        int status = 0;
        // waitpid is retried when a signal interrupts it, so the child is always reaped and leaves
        // no zombie.
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
    }

    CTempFolder m_folder;
    pid_t m_pid = -1;
    int m_port = 0;
    // Set to "https" by the constructor when tls is asked for, which BaseAddress() then reflects.
    std::string m_scheme = "http";
};
