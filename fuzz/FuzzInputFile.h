#pragma once
// The readers under test take file names: each input is written to one file of
// this process, named with the extension that picks the reader.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

class CFuzzInputFile {
public:
    explicit CFuzzInputFile(const std::string& extension)
    {
        const char* folder = std::getenv("TMPDIR");
        std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/morvel-fuzz-XXXXXX" + extension;
        const int fd = mkstemps(pattern.data(), static_cast<int>(extension.size()));
        if (fd < 0) {
            std::perror("mkstemps");
            std::abort();
        }
        close(fd);
        m_path = pattern;
    }
    ~CFuzzInputFile() { std::remove(m_path.c_str()); }
    CFuzzInputFile(const CFuzzInputFile&) = delete;
    CFuzzInputFile& operator=(const CFuzzInputFile&) = delete;

    // Replaces the file's content with the input; the path to hand to the reader.
    const std::string& Hold(const std::uint8_t* data, std::size_t size)
    {
        FILE* file = std::fopen(m_path.c_str(), "wb");
        if (!file || (size > 0 && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0) {
            std::perror(m_path.c_str());
            std::abort();
        }
        return m_path;
    }

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// Stops the fuzzer with a report when a property of the reader does not hold.
#define FUZZ_CHECK(condition)                                                        \
    do {                                                                             \
        if (!(condition)) {                                                          \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #condition,       \
                         __FILE__, __LINE__);                                        \
            std::abort();                                                            \
        }                                                                            \
    } while (0)
