#include "Parameter.h"

#include <charconv>
#include <cmath>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "EngineError.h"
#include "RuntimeShims.h"

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::size_t SkipSpace(const std::string& text, std::size_t pos)
{
    while (pos < text.size() && IsSpace(text[pos]))
        ++pos;
    return pos;
}

// atoi's reading, in the "C" locale and without overflow: the number stops at the
// first character that is not a digit; out-of-range values stop at the int limits.
int ParseInt(const std::string& text)
{
    std::size_t pos = SkipSpace(text, 0);
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    long long value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        value = value * 10 + (text[pos] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        return static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// atof's reading in the "C" locale, whatever locale the process has set.
double ParseDouble(const std::string& text)
{
    std::size_t pos = SkipSpace(text, 0);
    if (pos < text.size() && text[pos] == '+') {
        ++pos;
        if (pos < text.size() && text[pos] == '-')
            return 0.0;
    }
    const char* first = text.data() + pos;
    const char* last = text.data() + text.size();
    double value = 0.0;
    const std::from_chars_result result = std::from_chars(first, last, value);
    if (result.ec == std::errc::result_out_of_range)
        return std::strtod(first, nullptr);  // infinity or zero, as atof gives
    return result.ec == std::errc() ? value : 0.0;
}

// A range end as a person writes it: 1000000, 0.5, 1e-06.
std::string FormatNumber(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.10g", value);
    return buffer;
}

std::string FormatFloat(float value)
{
    char buffer[64];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof(buffer), static_cast<double>(value), std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

// One line of a parameter file: "name value", "# comment" or blank.
void ReadParamLine(CParameter& store, const std::string& line)
{
    const std::size_t nameStart = SkipSpace(line, 0);
    if (nameStart == line.size() || line[nameStart] == '#')
        return;
    std::size_t nameEnd = nameStart;
    while (nameEnd < line.size() && !IsSpace(line[nameEnd]))
        ++nameEnd;
    std::string value = line.substr(SkipSpace(line, nameEnd));
    const std::size_t comment = value.find("//");
    if (comment != std::string::npos)
        value.erase(comment);
    const std::size_t lastKept = value.find_last_not_of(" \t\n\r");
    value.erase(lastKept == std::string::npos ? 0 : lastKept + 1);
    store.Set(line.substr(nameStart, nameEnd - nameStart), value);
}

}  // namespace

void CParameter::ReadParamFile(const char* path)
{
    // Without blocking on a pipe; what it is decides whether it is read at all.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    FILE* file = fd >= 0 ? ::fdopen(fd, "r") : nullptr;
    if (file == nullptr) {
        if (fd >= 0)
            ::close(fd);
        std::printf("CParameter::ReadParamFile -- Could not open input file\n");
        std::fflush(stdout);
        return;
    }
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (!regular || info.st_size > kMaxParamFileBytes) {
        std::fclose(file);
        const std::string message = std::string("CParameter::ReadParamFile -- ") + path +
                                    (regular ? " holds more than 1 MB"
                                             : " is not a regular file");
        std::fprintf(stderr, "%s\n", message.c_str());
        throw CEngineError(message);
    }
    // Line by line, so that a comment or a name without a value never reaches
    // into the next line, and lines of any length are read whole.
    std::string line;
    bool firstLine = true;
    long total = 0;
    for (;;) {
        line.clear();
        int c;
        // The size checked above is not a promise: the file may grow meanwhile.
        while (total++ <= kMaxParamFileBytes && (c = std::getc(file)) != EOF && c != '\n')
            line.push_back(static_cast<char>(c));
        if (total > kMaxParamFileBytes)
            c = EOF;
        if (firstLine && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);  // editors on Windows like to start files with a byte-order mark
        firstLine = false;
        ReadParamLine(*this, line);
        if (c == EOF)
            break;
    }
    std::fclose(file);
}

void CParameter::Set(std::string name, std::string value)
{
    SetGiven(std::move(name), std::move(value), std::string());
}

void CParameter::SetGiven(std::string name, std::string value, std::string given)
{
    m_givenNames.resize(m_names.size());
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        if (m_names[i] == name) {
            m_values[i] = std::move(value);
            m_givenNames[i] = std::move(given);
            return;
        }
    }
    m_names.push_back(std::move(name));
    m_values.push_back(std::move(value));
    m_givenNames.push_back(std::move(given));
}

void CParameter::Set(const char* name, const char* value)
{
    Set(std::string(name), std::string(value));
}

void CParameter::Set(const char* name, std::string value)
{
    Set(std::string(name), std::move(value));
}

void CParameter::Set(const char* name, int value)
{
    Set(std::string(name), std::to_string(value));
}

void CParameter::Set(const char* name, float value)
{
    Set(std::string(name), FormatFloat(value));
}

void CParameter::Set(const char* name, double value)
{
    Set(name, static_cast<float>(value));
}

void CParameter::Set(const char* name, bool value)
{
    Set(name, value ? 1 : 0);
}

void CParameter::Set(const CParameter& other)
{
    if (&other == this)
        return;
    for (std::size_t i = 0; i < other.m_names.size(); ++i)
        SetGiven(other.m_names[i], other.m_values[i], i < other.m_givenNames.size() ? other.m_givenNames[i] : "");
}

void CParameter::SetFrom(const CParameter& other, const char* name)
{
    const std::string& value = other.Require(name, "Gets");
    const std::size_t i = static_cast<std::size_t>(&value - other.m_values.data());
    SetGiven(name, value, i < other.m_givenNames.size() ? other.m_givenNames[i] : "");
}

void CParameter::SetNamed(const CParameter& other, std::string prefix)
{
    // Copies first: other may be this store.
    const std::vector<std::string> names = other.m_names;
    const std::vector<std::string> values = other.m_values;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        // The section word alone (nothing after it to keep) is skipped.
        if (name.find(prefix) == std::string::npos || name.size() <= prefix.size())
            continue;
        const std::string& given = i < other.m_givenNames.size() && !other.m_givenNames[i].empty()
                                       ? other.m_givenNames[i]
                                       : name;
        SetGiven(name.substr(prefix.size() + 1), values[i], given);
    }
}

const std::string* CParameter::Find(const std::string& name) const
{
    for (std::size_t i = 0; i < m_names.size(); ++i)
        if (m_names[i] == name)
            return &m_values[i];
    return nullptr;
}

const std::string& CParameter::Require(const char* name, const char* getter) const
{
    const std::string* value = Find(name);
    if (value == nullptr) {
        const std::string message = std::string("CParameter::") + getter + "() -- parameter " + name + " not found";
        std::fprintf(stderr, "%s\n", message.c_str());
        std::fflush(stderr);
        throw CEngineError(message);
    }
    return *value;
}

std::string CParameter::Gets(const char* name) const
{
    return Require(name, "Gets");
}

int CParameter::Geti(const char* name) const
{
    return ParseInt(Require(name, "Geti"));
}

float CParameter::Getf(const char* name) const
{
    return static_cast<float>(ParseDouble(Require(name, "Getf")));
}

bool CParameter::Getb(const char* name) const
{
    return ParseInt(Require(name, "Getb")) != 0;
}

bool CParameter::Exists(const char* name) const
{
    return Find(name) != nullptr;
}

double CParameter::GetInRange(const char* name, double lowest, double highest) const
{
    const std::string& text = Require(name, "Getf");
    const double value = ParseDouble(text);
    if (std::isfinite(value) && value >= lowest && value <= highest)
        return value;
    const std::size_t i = static_cast<std::size_t>(&text - m_values.data());
    const std::string given = i < m_givenNames.size() && !m_givenNames[i].empty() ? m_givenNames[i] : name;
    const std::string message = "the setting " + given + " is " + (text.empty() ? "empty" : "\"" + text + "\"") +
                                "; it must be a number from " + FormatNumber(lowest) + " to " +
                                FormatNumber(highest);
    std::fprintf(stderr, "%s\n", message.c_str());
    throw CEngineError(message);
}

void CParameter::Clear()
{
    m_names.clear();
    m_values.clear();
    m_givenNames.clear();
}

void CParameter::Dump() const
{
    for (std::size_t i = 0; i < m_names.size(); ++i)
        std::fprintf(stderr, "%s%s\n", m_names[i].c_str(), m_values[i].c_str());
}
