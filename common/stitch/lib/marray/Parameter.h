#pragma once
// CParameter: the engine's named settings, every value held as text and converted
// when read. Components copy their section out with SetNamed and read their keys;
// a key that is asked for and missing is a fatal engine error.

#include <memory>
#include <string>
#include <vector>

class CParamFileNotes;

class CParameter {
public:
    std::vector<std::string> m_names;   // in the order first set; each name once
    std::vector<std::string> m_values;  // at the same positions

    // Reads "name value" lines over the store; a file that cannot be opened is
    // reported on standard output and leaves the store as it was. Throws CEngineError
    // for a file that is not a regular one (a pipe, a device) or holds more than
    // kMaxParamFileBytes: reading it could block or never end.
    // From then on, a number read from this store or any that copies from it (Set,
    // SetNamed, SetFrom) that is not the whole of its text is named once: see FileNotes.
    void ReadParamFile(const char* path);
    static constexpr long kMaxParamFileBytes = 1 << 20;

    void Set(std::string name, std::string value);
    void Set(const char* name, const char* value);
    void Set(const char* name, std::string value);
    void Set(const char* name, int value);
    void Set(const char* name, float value);  // "%f": six digits after the point
    void Set(const char* name, double value);  // narrowed to float first, as the engine computes
    void Set(const char* name, bool value);    // "1" or "0"
    void Set(const CParameter& other);

    // Copies every pair of other whose name contains prefix, with the first
    // prefix-length-plus-one characters cut off the name.
    void SetNamed(const CParameter& other, std::string prefix);
    // The value of other's name, which must exist, with the name it was given under.
    void SetFrom(const CParameter& other, const char* name);

    std::string Gets(const char* name) const;
    int Geti(const char* name) const;    // as atoi reads the text
    float Getf(const char* name) const;  // as atof reads the text, narrowed to float
    bool Getb(const char* name) const;   // Geti's number is not 0
    bool Exists(const char* name) const;

    // Since the latest ReadParamFile (of this store or of the one it copied from): each
    // value of the file that a number was read from although it is more than that
    // number ("160MB", "10ms", "true", ""), as "params.txt: NAME "TEXT" is not a plain
    // number; it is read as N". The same line went to standard error when it was read.
    std::vector<std::string> FileNotes() const;

    // The value read as Getf reads it, in double precision, when it is a finite number
    // from lowest to highest; otherwise throws CEngineError naming the setting as
    // written in params.txt, its text and the range. Integer settings cast the result.
    // A number that is not the whole text is noted as Getf notes it.
    double GetInRange(const char* name, double lowest, double highest) const;

    void Clear();

    // Every pair on standard error as the name directly followed by the value.
    void Dump() const;

private:
    // For names copied out of a section: the name as it was given (sift_skipLevels
    // for skipLevels), so that an error names what the user wrote; else empty.
    std::vector<std::string> m_givenNames;
    // Shared by every store that draws on the same reading of a file; null for none.
    std::shared_ptr<CParamFileNotes> m_fileNotes;

    void SetGiven(std::string name, std::string value, std::string given);
    void DrawOn(const CParameter& other);
    // value: a text of this store; readAs: the number it was read as.
    void NoteNotWhole(const char* name, const std::string& value, const std::string& readAs) const;
    std::string GivenName(const char* name, const std::string& value) const;
    const std::string* Find(const std::string& name) const;
    const std::string& Require(const char* name, const char* getter) const;
};
