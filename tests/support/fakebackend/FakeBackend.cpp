// A stand-in for the backend script, for tests: speaks the channel's line protocol,
// logs what it gets into its resource folder and misbehaves as a file there asks.
// Started as: fakebackend SCRIPT RESOURCE_FOLDER no_prompt (see README.md).

#include <json/value.h>
#include <json/writer.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// The resource folder from argv[2]. Every log, mode and canned-reply path is built on it, so it
// must be set before read_modes and log_start run.
std::string g_resource;
// Filled once by read_modes from the file fake-modes. A mode is on when its word is present,
// whatever its value, so "big" and "big=" both switch it on.
std::map<std::string, std::string> g_modes;  // word -> value ("" when it has none)

bool mode(const char* word) { return g_modes.count(word) != 0; }

void pause_briefly() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

// found says whether the file opened. A missing file gives found false and an empty string, which
// read_modes treats as no modes and reply_body as no canned reply.
std::string read_file(const std::string& path, bool& found)
{
    std::ifstream in(path, std::ios::binary);
    found = static_cast<bool>(in);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void append_file(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << bytes;
}

// Loops until every byte is out, since write may send only part. EINTR retries, while an error or
// a zero-length write ends the process with status 1.
void write_out(int fd, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t wrote = write(fd, bytes.data() + sent, bytes.size() - sent);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            _exit(1);  // the channel is gone
        sent += static_cast<std::size_t>(wrote);
    }
}

// Splits the file on whitespace, and each word on its first '='. For example, "exit-status=3 crlf"
// gives exit-status -> "3" and crlf -> "". A repeated word keeps its last value.
void read_modes()
{
    bool found = false;
    std::istringstream words(read_file(g_resource + "/fake-modes", found));
    std::string word;
    while (words >> word) {
        const std::size_t equals = word.find('=');
        g_modes[word.substr(0, equals)] = equals == std::string::npos ? "" : word.substr(equals + 1);
    }
}

// Records the arguments one per line, the process id, and each open descriptor with its link
// target. Tests use these to see how the channel started the fake and what it inherited.
void log_start(int argc, char** argv)
{
    std::string arguments;
    for (int i = 0; i < argc; ++i)
        arguments += std::string(argv[i]) + "\n";
    std::ofstream(g_resource + "/fake-argv.txt", std::ios::binary) << arguments;
    std::ofstream(g_resource + "/fake-pid.txt") << getpid() << "\n";

    std::string descriptors;
    if (DIR* folder = opendir("/proc/self/fd")) {
        while (dirent* entry = readdir(folder)) {
            const std::string name = entry->d_name;
            // The descriptor that opendir holds for /proc/self/fd is skipped, since it belongs to
            // this listing rather than to what was inherited.
            if (name == "." || name == ".." || std::atoi(name.c_str()) == dirfd(folder))
                continue;
            char target[512];
            // readlink writes no terminating zero, so the string is built from the returned
            // length.
            const ssize_t length = readlink(("/proc/self/fd/" + name).c_str(), target, sizeof target - 1);
            if (length >= 0)
                descriptors += name + " " + std::string(target, static_cast<std::size_t>(length)) + "\n";
        }
        closedir(folder);
    }
    std::ofstream(g_resource + "/fake-fds.txt", std::ios::binary) << descriptors;
}

// Indentation "" keeps the reply on one line, and emitUTF8 writes non-ASCII characters as raw
// bytes rather than escapes.
std::string compact(const Json::Value& value)
{
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    writer["emitUTF8"] = true;
    return Json::writeString(writer, value);
}

// Strips one pair of surrounding double quotes, so an argument may be sent quoted or bare. A lone
// '"' is shorter than two and is kept.
std::string unquoted(std::string text)
{
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

Json::Value ok() { Json::Value reply; reply["status"] = "ok"; return reply; }

Json::Value refusal(const std::string& message)
{
    Json::Value reply;
    reply["status"] = "error";
    reply["message"] = message;
    return reply;
}

// Replaces the extension, so "/p/scan1.jpg" gives "/p/scan1_thumb.jpg". With no dot, rfind gives
// npos and substr keeps the whole name, so "scan" gives "scan_thumb.jpg".
Json::Value thumbnail(const std::string& name, const std::string& argument)
{
    const std::string picture = unquoted(argument);
    if (picture.empty())
        return refusal(name + " needs a picture path");
    Json::Value reply = ok();
    const std::size_t dot = picture.rfind('.');
    reply["thumbnail_path"] = picture.substr(0, dot) + "_thumb.jpg";
    reply["size"] = "160x120";
    return reply;
}

// Built-in answers by command name, each the ok status plus fixed fields; check_network adds
// nothing to that status. Any other name gets an error naming it.
Json::Value answer_table(const std::string& name, const std::string& argument)
{
    Json::Value reply = ok();
    if (name == "stitch_list") {
        reply["result"].append(g_resource + "/pictures/scan1.jpg");
        reply["result"].append(g_resource + "/pictures/scan2.jpg");
    } else if (name == "update_thumbnail" || name == "overwrite_thumbnail") {
        reply = thumbnail(name, argument);
    } else if (name == "stitchthumbscanceled") {
        reply["canceled"] = "false";
    } else if (name == "rawaudiopath") {
        reply["path"] = g_resource + "/audio/recording.raw";
    } else if (name == "latest_version") {
        reply["version"] = "9.9.9";
    } else if (name == "check_network") {
    } else if (name == "evernoteurl") {
        reply["url"] = "http://127.0.0.1/evernote/authorize";
    } else if (name == "download_update") {
        reply["downloaded"] = "true";
        reply["from_version"] = argument;
    } else if (name == "hello") {
        reply["hello"] = "fake backend";
    } else if (name == "echo") {
        reply["echo"] = argument;
    } else {
        reply = refusal("unknown command: " + name);
    }
    return reply;
}

// One member of each JSON kind (integer, real, array, object, null, boolean, string) for tests of
// how replies are read.
std::string member_kinds()
{
    return R"({"status":"ok","number":3,"real":1.5,"array":[1,"two",null],"object":{"k":true},)"
           R"("none":null,"flag":false,"text":"t","result":["a",2,true,null,{"x":1}]})";
}

// 65536 copies of the 16-byte pattern make 1048576 bytes of data.
std::string big_reply()
{
    const std::string pattern = "0123456789abcdef";
    std::string data;
    data.reserve(1 << 20);
    while (data.size() < (1u << 20))
        data += pattern;
    Json::Value reply = ok();
    reply["data"] = data;
    return compact(reply);
}

// The four whole-body modes come first, then a file fake-replies/NAME.json sent as is, then the
// built-in table. "echo a b" gives the name "echo" and the argument "a b".
std::string reply_body(const std::string& line)
{
    if (mode("not-json"))
        return "this is not JSON {";
    if (mode("array-root"))
        return R"(["ok","array"])";
    if (mode("member-kinds"))
        return member_kinds();
    if (mode("big"))
        return big_reply();
    const std::size_t blank = line.find(' ');
    const std::string name = line.substr(0, blank);
    const std::string argument = blank == std::string::npos ? "" : line.substr(blank + 1);
    bool canned = false;
    const std::string text = read_file(g_resource + "/fake-replies/" + name + ".json", canned);
    if (canned)
        return text;
    return compact(answer_table(name, argument));
}

// The terminator of the channel form that started it: the Windows program keeps its
// backend in a folder named "resource", the macOS bundle in "Resources". A mode word
// says otherwise.
bool windows_terminator()
{
    // An explicit crlf or lf mode decides; if both are given, crlf wins.
    if (mode("crlf") || mode("lf"))
        return mode("crlf");
    std::string folder = g_resource;
    // Trailing slashes are dropped, so ".../resource/" still matches. With no slash left, npos
    // plus one wraps to zero and the whole name is compared.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder.substr(folder.find_last_of('/') + 1) == "resource";
}

// A process of its own that keeps the output open after the fake ends, as a helper
// the backend started might; it ends by itself after a minute, or when killed (its id
// in fake-orphan-pids.txt).
void leave_orphan_holding_output()
{
    // The child inherits stdout and keeps it open while it sleeps, so the reader sees no end of
    // output after the parent exits. A failed fork is not recorded.
    const pid_t orphan = fork();
    if (orphan == 0) {
        std::this_thread::sleep_for(std::chrono::minutes(1));
        _exit(0);
    }
    if (orphan > 0)
        append_file(g_resource + "/fake-orphan-pids.txt", std::to_string(orphan) + "\n");
}

// Only the first mode that matches, in the order below, decides how the reply goes out. The
// terminator is an "end" line, "\r\nend\r\n" for the Windows form and "\nend\n" otherwise.
void send_reply(const std::string& body)
{
    const std::string end = windows_terminator() ? "\r\nend\r\n" : "\nend\n";
    // Written before the reply and holding both a terminator line and JSON, so only a reader that
    // keeps stderr apart gets the true reply.
    if (mode("stderr-noise"))
        write_out(STDERR_FILENO, "fake backend noise on stderr\nend\n{\"status\":\"noise\"}\n");
    if (mode("terminator-alone")) {
        write_out(STDOUT_FILENO, end);
    } else if (mode("exit-mid-reply")) {
        // Half the body, no terminator, then exit status 0.
        write_out(STDOUT_FILENO, body.substr(0, body.size() / 2));
        if (mode("orphan-holds-output"))
            leave_orphan_holding_output();
        _exit(0);
    } else if (mode("split-terminator")) {
        // The terminator is split in half around a pause, so the reader must join it across reads.
        write_out(STDOUT_FILENO, body + end.substr(0, end.size() / 2));
        pause_briefly();
        write_out(STDOUT_FILENO, end.substr(end.size() / 2));
    } else if (mode("split-utf8")) {
        // Cuts just after the first byte of 0x80 or more. For an all-ASCII body, cut reaches the
        // size, so the second write holds only the terminator.
        std::size_t cut = 0;
        while (cut < body.size() && static_cast<unsigned char>(body[cut]) < 0x80)
            ++cut;
        cut = std::min(cut + 1, body.size());  // inside the first character of several bytes
        write_out(STDOUT_FILENO, body.substr(0, cut));
        pause_briefly();
        write_out(STDOUT_FILENO, body.substr(cut) + end);
    } else if (mode("bytes-after-terminator")) {
        // "tail" follows the terminator; after a pause a second terminator makes "tail" look like
        // a further reply.
        write_out(STDOUT_FILENO, body + end + "tail");
        pause_briefly();
        write_out(STDOUT_FILENO, end);
    } else if (mode("reply-twice")) {
        // As two writes, or as one; told in fake-sent.txt once out.
        if (g_modes["reply-twice"] == "at-once") {
            // at-once puts both replies into a single write.
            write_out(STDOUT_FILENO, body + end + body + end);
        } else {
            write_out(STDOUT_FILENO, body + end);
            write_out(STDOUT_FILENO, body + end);
        }
        append_file(g_resource + "/fake-sent.txt", "twice\n");
    } else if (mode("stray-lines")) {
        // A chatter line follows the reply with no terminator of its own.
        write_out(STDOUT_FILENO, body + end + "fake backend chatter\n");
        append_file(g_resource + "/fake-sent.txt", "chatter\n");
    } else if (mode("slow")) {
        // 16-byte writes 1 ms apart; a 40-byte reply goes as 16, 16 and 8.
        const std::string whole = body + end;
        for (std::size_t at = 0; at < whole.size(); at += 16) {
            write_out(STDOUT_FILENO, whole.substr(at, 16));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    } else {
        write_out(STDOUT_FILENO, body + end);
    }
}

// pause returns after each handled signal, so the loop keeps the process alive until it is killed.
[[noreturn]] void live_on()
{
    for (;;)
        pause();
}

// exit-status=N gives N. No such mode, or a value atoi cannot read, gives 0.
int exit_status() { return mode("exit-status") ? std::atoi(g_modes["exit-status"].c_str()) : 0; }

}  // namespace

int main(int argc, char** argv)
{
    // Only the script and the resource folder are needed; the third argument is logged but not
    // checked.
    if (argc < 3) {
        std::fprintf(stderr, "usage: fakebackend SCRIPT RESOURCE_FOLDER no_prompt\n");
        return 2;
    }
    g_resource = argv[2];
    read_modes();
    log_start(argc, argv);
    // The start is logged before this check, so even a fake that exits at once leaves its argv,
    // pid and fds files.
    if (mode("exit-at-start"))
        return exit_status();
    if (mode("ignore-sigterm"))
        std::signal(SIGTERM, SIG_IGN);

    // pending holds bytes not yet split into lines. Several lines from one read are handled one by
    // one before the next read, and a partial line waits for its newline.
    std::string pending;
    char buffer[4096];
    for (;;) {
        const std::size_t newline = pending.find('\n');
        if (newline == std::string::npos) {
            const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            // End of input or a read error ends the fake with the configured status, unless
            // ignore-exit keeps it alive.
            if (got <= 0) {
                if (mode("ignore-exit"))
                    live_on();
                return exit_status();
            }
            pending.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        const std::string line = pending.substr(0, newline);
        pending.erase(0, newline + 1);
        // Every line is logged before any mode acts, including exit and lines that get no reply.
        append_file(g_resource + "/fake-requests.txt", line + "\n");
        if (line == "exit") {
            if (mode("ignore-exit"))
                continue;
            return exit_status();
        }
        // Requests are logged but never answered.
        if (mode("silent"))
            continue;
        if (mode("exit-before-reply")) {
            // Closing both the stdio stream and the descriptor leaves no copy of stdout open, so
            // the reader sees end of output while the process still runs 600 ms.
            if (mode("linger-on-exit")) {
                // Its output closed, still running a while, as a backend tearing down.
                std::fclose(stdout);
                ::close(STDOUT_FILENO);
                std::this_thread::sleep_for(std::chrono::milliseconds(600));
            }
            return exit_status();
        }
        // The first word, unquoted, is compared with the die-on value. SIGKILL cannot be caught,
        // so the process ends with no reply and no exit status of its own.
        if (mode("die-on") && unquoted(line.substr(0, line.find(' '))) == g_modes["die-on"])
            raise(SIGKILL);
        send_reply(reply_body(line));
    }
}
