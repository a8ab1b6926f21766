/*
 * Converts between an argument vector and a single Windows command line. JoinCommandLine brackets
 * the program name in quotes only when needed and quotes each later argument through
 * QuoteCommandLineArgument. SplitCommandLine reverses this, applying different rules to the
 * program name and to the other arguments, as Windows programs do.
 */
#include "CommandLineText.h"

namespace win32 {
namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

}  // namespace

std::wstring QuoteCommandLineArgument(std::wstring_view argument)
{
    // An empty argument is still quoted, as "", so it is not lost between blanks.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos)
        return std::wstring(argument);
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled and the quote escaped; elsewhere they stand.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    // Backslashes before the closing quote are doubled so that it still closes.
    quoted.append(backslashes * 2, L'\\');
    quoted += L'"';
    return quoted;
}

std::wstring JoinCommandLine(const std::vector<std::wstring>& argv)
{
    std::wstring line;
    for (std::size_t i = 0; i < argv.size(); ++i) {
        if (i > 0) {
            line += L' ';
            line += QuoteCommandLineArgument(argv[i]);
        } else if (argv[0].empty() || argv[0].find_first_of(L" \t") != std::wstring::npos) {
            line += L'"' + argv[0] + L'"';
        } else {
            line += argv[0];
        }
    }
    return line;
}

std::vector<std::wstring> SplitCommandLine(std::wstring_view line)
{
    std::vector<std::wstring> argv;
    std::size_t i = 0;
    // Leading blanks are skipped. A line of only blanks gives an empty vector, not an empty
    // program name.
    while (i < line.size() && IsBlank(line[i]))
        ++i;
    if (i == line.size())
        return argv;

    // The program name: no escapes, a quote only brackets.
    std::wstring program;
    if (line[i] == L'"') {
        const std::size_t close = line.find(L'"', i + 1);
        // An unclosed quote takes the rest of the line as the program name.
        const std::size_t end = close == std::wstring_view::npos ? line.size() : close;
        program.assign(line.substr(i + 1, end - i - 1));
        i = close == std::wstring_view::npos ? line.size() : close + 1;
    } else {
        while (i < line.size() && !IsBlank(line[i]))
            program += line[i++];
    }
    argv.push_back(program);

    while (true) {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        if (i == line.size())
            break;
        std::wstring argument;
        bool quoted = false;
        while (i < line.size() && (quoted || !IsBlank(line[i]))) {
            std::size_t backslashes = 0;
            while (i < line.size() && line[i] == L'\\') {
                ++backslashes;
                ++i;
            }
            if (i < line.size() && line[i] == L'"') {
                // n backslashes before a quote give n/2 backslashes. An odd n makes the quote
                // literal; an even n lets it open or close quoting. Example: \\\" gives the text
                // \".
                argument.append(backslashes / 2, L'\\');
                if (backslashes % 2 == 1) {
                    argument += L'"';
                } else if (quoted && i + 1 < line.size() && line[i + 1] == L'"') {
                    argument += L'"';  // "" inside quotes stands for one quote
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                // Backslashes that are not followed by a quote are kept as they are.
                argument.append(backslashes, L'\\');
                if (i < line.size() && (quoted || !IsBlank(line[i])))
                    argument += line[i++];
            }
        }
        // A lone "" yields an empty argument, because quoting opens and closes without adding any
        // text.
        argv.push_back(argument);
    }
    return argv;
}

}  // namespace win32
