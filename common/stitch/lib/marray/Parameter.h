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
    // reported on standard output and leaves the store as it was.
    void ReadParamFile(const char* path);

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

    std::string Gets(const char* name) const;
    int Geti(const char* name) const;    // as atoi reads the text
    float Getf(const char* name) const;  // as atof reads the text, narrowed to float
    bool Getb(const char* name) const;   // Geti's number is not 0
    bool Exists(const char* name) const;

    void Clear();

    // Every pair on standard error as the name directly followed by the value.
    void Dump() const;

private:
    const std::string* Find(const std::string& name) const;
    const std::string& Require(const char* name, const char* getter) const;
};
