// Stands in for the Windows main program: writes "started.txt" beside itself, whole,
// holding its argument count, each argument and its working folder, a line each.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    const std::filesystem::path record = folder / "started.txt";
    const std::filesystem::path partial = folder / "started.partial";
    {
        std::ofstream out(partial, std::ios::binary);
        out << argc << "\n";
        for (int i = 0; i < argc; ++i)
            out << argv[i] << "\n";
        out << std::filesystem::current_path(ec).string() << "\n";
    }
    std::filesystem::rename(partial, record, ec);
    return ec ? 1 : 0;
}
