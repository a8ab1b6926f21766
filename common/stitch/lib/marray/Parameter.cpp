/*
 * Keeps settings in parallel name, value and given-name vectors searched linearly, each name once.
 * ReadParamFile fills a store line by line and starts a fresh notes object; Set, SetNamed and
 * SetFrom hand that object on to the stores they fill. The typed getters then report through it
 * any text that reads as a number only in part, and GivenName lets errors and notes name a setting
 * as the file wrote it.
 */
#include "Parameter.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "EngineError.h"
#include "EngineLog.h"
#include "ParamFileNotes.h"
#include "ParamNumbers.h"
#include "RuntimeShims.h"

namespace {

// A range end as a person writes it: 1000000, 0.5, 1e-06.
std::string FormatNumber(double value)
{
    // Ten significant digits with trailing zeros dropped: 1e6 prints as 1000000 and 0.000001 as
    // 1e-06.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.10g", value);
    return buffer;
}

std::string FormatFloat(float value)
{
    char buffer[64];
    // Six digits after the point, as "%f" writes, but without the locale: 0.5f becomes "0.500000".
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof(buffer), static_cast<double>(value), std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

// One line of a parameter file: "name value", "# comment" or blank.
void ReadParamLine(CParameter& store, const std::string& line)
{
    const std::size_t nameStart = SkipParamSpace(line, 0);
    // A line of white space only, or whose first visible character is '#', sets nothing.
    if (nameStart == line.size() || line[nameStart] == '#')
        return;
    std::size_t nameEnd = nameStart;
    while (nameEnd < line.size() && !IsParamSpace(line[nameEnd]))
        ++nameEnd;
    std::string value = line.substr(SkipParamSpace(line, nameEnd));
    // "//" anywhere in the value starts a comment, so a value holding "//" is cut there.
    const std::size_t comment = value.find("//");
    if (comment != std::string::npos)
        value.erase(comment);
    const std::size_t lastKept = value.find_last_not_of(" \t\n\r");
    // With nothing kept, as for an all-space value, the value becomes empty.
    value.erase(lastKept == std::string::npos ? 0 : lastKept + 1);
    // A name without a value is stored with an empty value; a name repeated later in the file
    // overwrites the earlier one.
    store.Set(line.substr(nameStart, nameEnd - nameStart), value);
}

}  // namespace

void CParameter::ReadParamFile(const char* path)
{
    // Without blocking on a pipe; what it is decides whether it is read at all.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    FILE* file = fd >= 0 ? ::fdopen(fd, "r") : nullptr;
    if (file == nullptr) {
        // fdopen failed on an open descriptor, which is still owned here and must be closed.
        if (fd >= 0)
            ::close(fd);
        std::printf("CParameter::ReadParamFile -- Could not open input file\n");
        std::fflush(stdout);
        return;
    }
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    // O_NONBLOCK let open return at once even on a pipe; only now is anything but a regular file
    // turned away.
    if (!regular || info.st_size > kMaxParamFileBytes) {
        std::fclose(file);
        const std::string message = std::string("CParameter::ReadParamFile -- ") + path +
                                    (regular ? " holds more than 1 MB"
                                             : " is not a regular file");
        EngineLogf("%s\n", message.c_str());
        throw CEngineError(message);
    }
    const std::string fileName(path);
    // The notes name only what follows the last '/': "/data/params.txt" gives "params.txt", and a
    // path with no '/' gives npos + 1, which is 0, so the whole path. Notes of any earlier reading
    // are dropped.
    m_fileNotes = std::make_shared<CParamFileNotes>(fileName.substr(fileName.find_last_of('/') + 1));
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
        // Past the limit, the partial line is stored and the reading ends as at end of file.
        if (total > kMaxParamFileBytes)
            c = EOF;
        if (firstLine && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);  // editors on Windows like to start files with a byte-order mark
        firstLine = false;
        // Every line is passed on, even at end of file, so a last line with no newline is still
        // read.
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
    // m_names is public and may have grown without m_givenNames, so the given names are padded to
    // match before any index is used.
    m_givenNames.resize(m_names.size());
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        if (m_names[i] == name) {
            // An existing name keeps its place; its given name is replaced too, which plain Set
            // makes empty.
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
    // The double goes through the float overload, so 0.1 is stored as the float's text "0.100000".
    Set(name, static_cast<float>(value));
}

void CParameter::Set(const char* name, bool value)
{
    // Stored through the int overload, so true is "1" and false is "0".
    Set(name, value ? 1 : 0);
}

void CParameter::DrawOn(const CParameter& other)
{
    // Only a store that has notes passes them on; copying from one with none keeps this store's
    // own.
    if (other.m_fileNotes)
        m_fileNotes = other.m_fileNotes;
}

void CParameter::Set(const CParameter& other)
{
    // A store set from itself is left as it is.
    if (&other == this)
        return;
    DrawOn(other);
    for (std::size_t i = 0; i < other.m_names.size(); ++i)
        SetGiven(other.m_names[i], other.m_values[i], i < other.m_givenNames.size() ? other.m_givenNames[i] : "");
}

void CParameter::SetFrom(const CParameter& other, const char* name)
{
    // A missing name throws, with "Gets" in the message.
    const std::string& value = other.Require(name, "Gets");
    DrawOn(other);
    // value refers into other.m_values, so its distance from the start is its index, used to carry
    // the given name.
    const std::size_t i = static_cast<std::size_t>(&value - other.m_values.data());
    SetGiven(name, value, i < other.m_givenNames.size() ? other.m_givenNames[i] : "");
}

void CParameter::SetNamed(const CParameter& other, std::string prefix)
{
    // Copies first: other may be this store.
    const std::vector<std::string> names = other.m_names;
    const std::vector<std::string> values = other.m_values;
    DrawOn(other);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        // The section word alone (nothing after it to keep) is skipped.
        if (name.find(prefix) == std::string::npos || name.size() <= prefix.size())
            continue;
        // A given name other already holds from an earlier section copy wins, so the user's
        // wording survives several copies.
        const std::string& given = i < other.m_givenNames.size() && !other.m_givenNames[i].empty()
                                       ? other.m_givenNames[i]
                                       : name;
        SetGiven(name.substr(prefix.size() + 1), values[i], given);
    }
}

const std::string* CParameter::Find(const std::string& name) const
{
    // Linear and first match; the pointer is into m_values and holds only until the vectors
    // change.
    for (std::size_t i = 0; i < m_names.size(); ++i)
        if (m_names[i] == name)
            return &m_values[i];
    return nullptr;
}

const std::string& CParameter::Require(const char* name, const char* getter) const
{
    const std::string* value = Find(name);
    if (value == nullptr) {
        // getter names the public method in the message, so a missing key shows which kind of read
        // asked for it.
        const std::string message = std::string("CParameter::") + getter + "() -- parameter " + name + " not found";
        EngineLogf("%s\n", message.c_str());
        throw CEngineError(message);
    }
    return *value;
}

std::string CParameter::Gets(const char* name) const
{
    return Require(name, "Gets");
}

std::string CParameter::GivenName(const char* name, const std::string& value) const
{
    // value must refer into m_values; its offset is the index of its given name, and name is used
    // where none was recorded.
    const std::size_t i = static_cast<std::size_t>(&value - m_values.data());
    return i < m_givenNames.size() && !m_givenNames[i].empty() ? m_givenNames[i] : name;
}

void CParameter::NoteNotWhole(const char* name, const std::string& value, const std::string& readAs) const
{
    // Without a file reading behind this store, nothing is noted.
    if (m_fileNotes)
        m_fileNotes->NotWhole(GivenName(name, value), value, readAs);
}

std::vector<std::string> CParameter::FileNotes() const
{
    return m_fileNotes ? m_fileNotes->Notes() : std::vector<std::string>();
}

int CParameter::Geti(const char* name) const
{
    const std::string& text = Require(name, "Geti");
    const IntReading reading = ReadAsAtoi(text);
    // The value noted is the clamped reading returned: "160MB" is noted as read as 160.
    if (!reading.whole)
        NoteNotWhole(name, text, std::to_string(reading.value));
    return reading.value;
}

float CParameter::Getf(const char* name) const
{
    const std::string& text = Require(name, "Getf");
    const RealReading reading = ReadAsAtof(text);
    const float value = static_cast<float>(reading.value);
    // The note shows the float actually returned, in its shortest form: "0.1x" is noted as read as
    // 0.1.
    if (!reading.whole)
        NoteNotWhole(name, text, ShortestText(value));
    return value;
}

bool CParameter::Getb(const char* name) const
{
    const std::string& text = Require(name, "Getb");
    const IntReading reading = ReadAsAtoi(text);
    // Any nonzero int is on: "2" and "-1" are true and whole, while "true" reads as 0, off, and is
    // noted.
    if (!reading.whole)
        NoteNotWhole(name, text, std::to_string(reading.value) + (reading.value != 0 ? " (on)" : " (off)"));
    return reading.value != 0;
}

bool CParameter::Exists(const char* name) const
{
    return Find(name) != nullptr;
}

double CParameter::GetInRange(const char* name, double lowest, double highest) const
{
    // The missing-key message names Getf; unlike Getf, the value stays double and the note shows
    // the double.
    const std::string& text = Require(name, "Getf");
    const RealReading reading = ReadAsAtof(text);
    const double value = reading.value;
    // NaN fails both comparisons on its own; isfinite also turns away infinities when a range end
    // is infinite.
    if (std::isfinite(value) && value >= lowest && value <= highest) {
        if (!reading.whole)
            NoteNotWhole(name, text, ShortestText(value));
        return value;
    }
    // Empty text is shown as the word empty; any other text is quoted.
    const std::string shown = text.empty() ? "empty" : "\"" + text + "\"";
    // The setting is named as the file wrote it (sift_skipLevels, not skipLevels); with a range of
    // 0 to 1e6 the message ends "from 0 to 1000000".
    const std::string message = "the setting " + GivenName(name, text) + " is " + shown +
                                "; it must be a number from " + FormatNumber(lowest) + " to " + FormatNumber(highest);
    EngineLogf("%s\n", message.c_str());
    throw CEngineError(message);
}

void CParameter::Clear()
{
    m_names.clear();
    m_values.clear();
    m_givenNames.clear();
    // Dropping the notes means later reads note nothing until a file is read or another store's
    // notes are drawn on.
    m_fileNotes.reset();
}

void CParameter::Dump() const
{
    for (std::size_t i = 0; i < m_names.size(); ++i)
        EngineLogf("%s%s\n", m_names[i].c_str(), m_values[i].c_str());
}
