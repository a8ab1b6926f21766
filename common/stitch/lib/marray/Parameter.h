#pragma once
// CParameter: the engine's named settings, every value held as text and converted
// when read. Components copy their section out with SetNamed and read their keys;
// a key that is asked for and missing is a fatal engine error.

#include <string>
#include <vector>

class CParameter {
public:
    std::vector<std::string> m_names;   // in the order first set; each name once
    std::vector<std::string> m_values;  // at the same positions

    // Reads "name value" lines over the store; a file that cannot be opened is
    // reported on standard output and leaves the store as it was. Throws CEngineError
    // for a file that is not a regular one (a pipe, a device) or holds more than
    // kMaxParamFileBytes: reading it could block or never end.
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

    // The value read as Getf reads it, in double precision, when it is a finite number
    // from lowest to highest; otherwise throws CEngineError naming the setting as
    // written in params.txt, its text and the range. Integer settings cast the result.
    double GetInRange(const char* name, double lowest, double highest) const;

    void Clear();

    // Every pair on standard error as the name directly followed by the value.
    void Dump() const;

private:
    // For names copied out of a section: the name as it was given (sift_skipLevels
    // for skipLevels), so that an error names what the user wrote; else empty.
    std::vector<std::string> m_givenNames;

    void SetGiven(std::string name, std::string value, std::string given);
    const std::string* Find(const std::string& name) const;
    const std::string& Require(const char* name, const char* getter) const;
};
