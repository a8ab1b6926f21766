#pragma once
// Text form of arrays and vectors (the engine's data files) and the raw binary
// array file. Text: an array is its number of dims on a line, a line of extents
// and a line of elements; a vector is its count on a line, then its items; every
// item is followed by a blank. Numbers are written and read in the "C" locale.
// Readers that meet bad or short input report it on standard error, leave the
// array or vector empty and the stream failed.

#include <istream>
#include <locale>
#include <ostream>
#include <string>
#include <vector>

#include "Array.h"
#include "Matrix.h"

std::ostream& operator<<(std::ostream& s, const CZMRArray<float>& a);
std::ostream& operator<<(std::ostream& s, const CZMRArray<int>& a);
std::istream& operator>>(std::istream& s, CZMRArray<float>& a);
std::istream& operator>>(std::istream& s, CZMRArray<int>& a);
// A matrix read from text stays two-dimensional.
std::istream& operator>>(std::istream& s, CMatrix<float>& m);
std::istream& operator>>(std::istream& s, CMatrix<int>& m);

std::ostream& operator<<(std::ostream& s, const std::vector<int>& v);
std::ostream& operator<<(std::ostream& s, const std::vector<float>& v);
std::ostream& operator<<(std::ostream& s, const std::vector<bool>& v);
std::ostream& operator<<(std::ostream& s, const std::vector<std::string>& v);
std::ostream& operator<<(std::ostream& s, const std::vector<CZMRArray<int>>& v);
std::ostream& operator<<(std::ostream& s, const std::vector<CMatrix<float>>& v);
std::ostream& operator<<(std::ostream& s, const std::vector<CMatrix<int>>& v);
std::ostream& operator<<(std::ostream& s, const std::vector<std::vector<int>>& v);
std::ostream& operator<<(std::ostream& s, const std::vector<std::vector<CMatrix<int>>>& v);

std::istream& operator>>(std::istream& s, std::vector<int>& v);
std::istream& operator>>(std::istream& s, std::vector<float>& v);
std::istream& operator>>(std::istream& s, std::vector<bool>& v);
std::istream& operator>>(std::istream& s, std::vector<std::string>& v);  // words: no white space inside
std::istream& operator>>(std::istream& s, std::vector<CZMRArray<int>>& v);
std::istream& operator>>(std::istream& s, std::vector<CMatrix<float>>& v);
std::istream& operator>>(std::istream& s, std::vector<CMatrix<int>>& v);
std::istream& operator>>(std::istream& s, std::vector<std::vector<int>>& v);
std::istream& operator>>(std::istream& s, std::vector<std::vector<CMatrix<int>>>& v);

// Raw array file: int32 number of dims, int32 extents, then the elements as
// 32-bit floats, native byte order, no padding. Write throws CEngineError when the
// file cannot be written; Read reports a missing or malformed file on standard
// error and leaves the array empty.
template <class T>
void Write(const CZMRArray<T>& a, std::string name);
// The same content into a file already open for writing; false when it could not
// be written whole.
template <class T>
bool WriteRaw(const CZMRArray<T>& a, FILE* file);
template <class T>
void Read(CZMRArray<T>& a, std::string name);

extern template void Write(const CZMRArray<float>&, std::string);
extern template bool WriteRaw(const CZMRArray<float>&, FILE*);
extern template void Read(CZMRArray<float>&, std::string);

// Rows firstRow .. firstRow + rowCount - 1 of a raw array file (its first extent
// counts the rows) into elements, read without the rest, and the window's extents
// into dims; false when the file is not good or does not hold those rows.
bool ReadRows(std::vector<float>& elements, std::vector<int>& dims, const std::string& name, int firstRow,
              int rowCount);

namespace marray_detail {

// Puts the "C" locale on a stream for one operation, and back afterwards.
class ClassicNumbers {
public:
    explicit ClassicNumbers(std::ios& s) : m_stream(s), m_saved(s.getloc())
    {
        m_changed = m_saved != std::locale::classic();
        if (m_changed)
            m_stream.imbue(std::locale::classic());
    }
    ~ClassicNumbers()
    {
        if (m_changed)
            m_stream.imbue(m_saved);
    }
    ClassicNumbers(const ClassicNumbers&) = delete;
    ClassicNumbers& operator=(const ClassicNumbers&) = delete;

private:
    std::ios& m_stream;
    std::locale m_saved;
    bool m_changed;
};

void ReportBadText(std::istream& s, const std::string& what);

inline void WriteItem(std::ostream& s, bool b)
{
    s << (b ? 1 : 0);
}
template <class T>
void WriteItem(std::ostream& s, const T& item)
{
    s << item;
}

inline bool ReadItem(std::istream& s, std::vector<bool>& v)
{
    int flag = 0;
    if (!(s >> flag))
        return false;
    v.push_back(flag != 0);
    return true;
}
template <class Vector>
bool ReadItem(std::istream& s, Vector& v)
{
    typename Vector::value_type item{};
    if (!(s >> item))
        return false;
    v.push_back(std::move(item));
    return true;
}

}  // namespace marray_detail

// The vector text form for any item type with its own stream operators; the
// camera list uses it too.
template <class T>
std::ostream& WriteVector(std::ostream& s, const std::vector<T>& v)
{
    marray_detail::ClassicNumbers classic(s);
    s << v.size() << "\n";
    for (const auto& item : v) {
        marray_detail::WriteItem(s, item);
        s << " ";
    }
    s << "\n";
    return s;
}

template <class T>
std::istream& ReadVector(std::istream& s, std::vector<T>& v)
{
    if (!s)
        return s;
    marray_detail::ClassicNumbers classic(s);
    long long count = 0;
    if (!(s >> count)) {
        v.clear();
        marray_detail::ReportBadText(s, "vector text: no item count");
        return s;
    }
    if (count < 0) {
        v.clear();
        marray_detail::ReportBadText(s, "vector text: negative item count " + std::to_string(count));
        return s;
    }
    // Items are taken one by one: a corrupt count never allocates ahead of the data.
    std::vector<T> items;
    for (long long i = 0; i < count; ++i) {
        if (!marray_detail::ReadItem(s, items)) {
            v.clear();
            marray_detail::ReportBadText(s, "vector text: " + std::to_string(count) + " items announced, " +
                                                std::to_string(i) + " read");
            return s;
        }
    }
    v.swap(items);
    return s;
}
