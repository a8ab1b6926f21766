/*
 * Every shaping call runs through Shape, which validates the count with CheckedElementCount,
 * rewrites dims and strides in ReplaceShape and replaces the elements in Reallocate only when the
 * count changes. An empty array has null pointers and zero counts. Copies use Shape without
 * zero-fill followed by memcpy, moves take the pointers and leave the source empty, and memset and
 * memcpy treat T as plain bytes.
 */
#pragma once
// CZMRArray<T>: the dense n-dimensional array the whole engine passes around.
// Row-major, contiguous, owning its elements, dims and strides. No member checks
// indices; the counts are 32-bit, so sizes are checked once when shaping.

#include "LargePages.h"
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <locale>
#include <sstream>
#include <string>
#include <utility>

#include "EngineError.h"
#include "EngineLog.h"
#include "LogTime.h"

namespace marray_detail {
// Whether an array of this shape can be held: no extent negative, and the extents,
// each counted as at least 1, multiply within int. Every stride is such a product,
// so this holds for the extents of an empty array too.
inline bool ShapeFits(const int* dims, int nDims)
{
    // 64-bit so the product is tested before it can overflow. {50000, 50000} gives 2.5e9 and is
    // refused, and so is {0, 70000, 70000}, because its strides would still reach 4.9e9.
    std::int64_t product = 1;
    for (int i = 0; i < nDims; ++i) {
        if (dims[i] < 0)
            return false;
        product *= dims[i] > 0 ? dims[i] : 1;
        if (product > INT_MAX)
            return false;
    }
    return true;
}

// Element count of a shape; a shape that cannot be held is an error, not a wild
// allocation or an overflowing stride.
inline int CheckedElementCount(const int* dims, int nDims)
{
    if (!ShapeFits(dims, nDims)) {
        for (int i = 0; i < nDims; ++i)
            if (dims[i] < 0)
                throw CEngineError("Array extent " + std::to_string(dims[i]) + " is negative");
        throw CEngineError("Array of more than " + std::to_string(INT_MAX) + " elements");
    }
    // ShapeFits has bounded the product by INT_MAX, so these int multiplications cannot overflow;
    // any zero extent makes the count 0.
    int count = 1;
    for (int i = 0; i < nDims; ++i)
        count *= dims[i];
    return count;
}

// Counted in elements: Reallocate compares the element count with it.
constexpr int kLargeAllocation = 10000000;
}  // namespace marray_detail

template <class T>
class CZMRArray {
public:
    // Holds m_nData elements from new[]; null when empty.
    T* m_pData;
    // m_nDims extents, and the same number of strides beside them; both null when empty.
    int* m_pDims;
    int* m_pStrides;
    int m_nDims;
    int m_nData;

    CZMRArray() { setDataNull(); }
    // A 1-D array of n zeros; n == 0 gives an empty array.
    explicit CZMRArray(int n)
    {
        setDataNull();
        Create(n);
    }
    CZMRArray(const CZMRArray& other)
    {
        // The members are nulled first so that operator= starts from a valid empty state.
        setDataNull();
        *this = other;
    }
    CZMRArray(CZMRArray&& other) noexcept
    {
        setDataNull();
        TakeFrom(other);
    }
    ~CZMRArray() { Clear(); }

    void Create(const int* dims, int nDims) { Shape(dims, nDims, true, true); }
    // For a writer that sets every element at once: the zero-fill would be wasted.
    void CreateForOverwrite(const int* dims, int nDims) { Shape(dims, nDims, false, true); }

    void Create(int n)
    {
        // Zero means a fully empty array with no dims, not a 1-D array of length 0.
        if (n == 0) {
            Clear();
            return;
        }
        if (n < 0)
            throw CEngineError("Array extent " + std::to_string(n) + " is negative");
        // One extent always fits int, so CheckedElementCount is not needed; the elements are
        // zeroed even when the buffer is reused.
        ReplaceShape(&n, 1);
        if (n != m_nData)
            Reallocate(n, false);
        zeros();
    }

    void Make2D()
    {
        if (m_nDims == 0 || m_nDims == 2)
            return;
        // A 1-D array of n becomes 1 × n, and 4 × 5 × 3 becomes 4 × 15; the elements stay in the
        // same row-major order.
        int rows = 1, cols = m_pDims[0];
        if (m_nDims > 2) {
            rows = m_pDims[0];
            cols = 1;
            for (int i = 1; i < m_nDims; ++i)
                cols *= m_pDims[i];
        }
        const int dims[2] = {rows, cols};
        ReplaceShape(dims, 2);
    }

    void Make3D()
    {
        if (m_nDims == 0 || m_nDims == 3)
            return;
        // n becomes 1 × n × 1, r × c becomes r × c × 1, and 2 × 3 × 4 × 5 folds into 2 × 3 × 20.
        int d[3];
        if (m_nDims == 1) {
            d[0] = 1, d[1] = m_pDims[0], d[2] = 1;
        } else if (m_nDims == 2) {
            d[0] = m_pDims[0], d[1] = m_pDims[1], d[2] = 1;
        } else {
            d[0] = m_pDims[0], d[1] = m_pDims[1], d[2] = 1;
            for (int i = 2; i < m_nDims; ++i)
                d[2] *= m_pDims[i];
        }
        ReplaceShape(d, 3);
    }

    void Clear()
    {
        // The pointers are nulled after deletion, so a later Clear or the destructor does not
        // delete them again.
        deleteData();
        setDataNull();
    }

    void deleteData()
    {
        // Leaves the pointers dangling; callers follow it with setDataNull or new values.
        delete[] m_pData;
        delete[] m_pDims;
        delete[] m_pStrides;
    }

    void setDataNull()
    {
        m_pData = nullptr;
        m_pDims = nullptr;
        m_pStrides = nullptr;
        m_nDims = 0;
        m_nData = 0;
    }

    void zeros()
    {
        // Zero bytes, written with memset.
        if (m_nData > 0)
            std::memset(static_cast<void*>(m_pData), 0, sizeof(T) * static_cast<std::size_t>(m_nData));
    }

    bool isEmpty() const { return m_nData == 0; }
    int nData() const { return m_nData; }

    CZMRArray<int> size() const
    {
        CZMRArray<int> result;
        // An empty array reports a single extent of 0, from the zero-filled Create(1).
        if (m_nData == 0) {
            result.Create(1);
            return result;
        }
        result.Create(m_nDims);
        for (int i = 0; i < m_nDims; ++i)
            result.m_pData[i] = m_pDims[i];
        return result;
    }

    CZMRArray<int> stride() const
    {
        CZMRArray<int> result;
        if (m_nDims == 0)
            return result;
        result.Create(m_nDims);
        for (int i = 0; i < m_nDims; ++i)
            result.m_pData[i] = m_pStrides[i];
        return result;
    }

    T& operator[](int i) { return m_pData[i]; }
    T operator[](int i) const { return m_pData[i]; }

    CZMRArray& operator=(const CZMRArray& other)
    {
        // Without this check, Shape could reallocate the very buffer that memcpy then reads from.
        if (this == &other)
            return *this;
        // The copy overwrites every element, so the zero-fill of Create is skipped.
        Shape(other.m_pDims, other.m_nDims, false, true);
        if (m_nData > 0)
            std::memcpy(static_cast<void*>(m_pData), other.m_pData, sizeof(T) * static_cast<std::size_t>(m_nData));
        return *this;
    }

    CZMRArray& operator=(CZMRArray&& other) noexcept
    {
        if (this != &other) {
            Clear();
            TakeFrom(other);
        }
        return *this;
    }

    CZMRArray& operator=(T v)
    {
        for (int i = 0; i < m_nData; ++i)
            m_pData[i] = v;
        return *this;
    }

    std::string Dump(int precision) const
    {
        std::ostringstream out;
        // The classic locale keeps "." as the decimal point whatever the global locale is.
        out.imbue(std::locale::classic());
        out.precision(precision);
        if (m_nDims == 1) {
            for (int i = 0; i < m_nData; ++i)
                out << m_pData[i] << " ";
            out << "\n";
        } else if (m_nDims == 2) {
            for (int r = 0; r < m_pDims[0]; ++r) {
                for (int c = 0; c < m_pDims[1]; ++c)
                    out << m_pData[r * m_pStrides[0] + c] << " ";
                out << "\n";
            }
        } else if (m_nDims == 3) {
            for (int r = 0; r < m_pDims[0]; ++r) {
                for (int c = 0; c < m_pDims[1]; ++c) {
                    out << "[";
                    for (int b = 0; b < m_pDims[2]; ++b) {
                        if (b > 0)
                            out << " ";
                        // The last stride is 1, so the band index is added directly.
                        out << m_pData[r * m_pStrides[0] + c * m_pStrides[1] + b];
                    }
                    out << "] ";
                }
                out << "\n";
            }
        } else if (m_nDims > 3) {
            out << "CZMRArray<T>::Dump() -- m_nDims = " << m_nDims << " not implemented\n";
        }
        return out.str();
    }

    std::string Dump() const { return Dump(3); }

private:
    // Gives the array a shape; reuses the dims buffers when the number of dims is
    // unchanged and the element buffer when the count is unchanged.
    void Shape(const int* dims, int nDims, bool zeroFill, bool reportLarge)
    {
        // Zero dims always gives the empty state.
        if (nDims == 0) {
            Clear();
            return;
        }
        const int count = marray_detail::CheckedElementCount(dims, nDims);
        ReplaceShape(dims, nDims);
        // With an equal count the buffer is kept, and its old elements stay unless zeroFill is
        // set.
        if (count != m_nData)
            Reallocate(count, reportLarge);
        if (zeroFill)
            zeros();
    }

    // New dims and strides (row-major, last stride 1); the elements stay untouched.
    void ReplaceShape(const int* dims, int nDims)
    {
        int* newDims = m_pDims;
        int* newStrides = m_pStrides;
        // Buffers are reused when the number of dims is unchanged.
        if (nDims != m_nDims) {
            newDims = new int[nDims];
            newStrides = new int[nDims];
        }
        // dims may be this array's own dims buffer; then no copy is needed.
        if (newDims != dims)
            std::memmove(newDims, dims, sizeof(int) * static_cast<std::size_t>(nDims));
        // Built from the last dim backwards: {4, 5, 3} gives strides {15, 3, 1}.
        int p = 1;
        for (int i = nDims - 1; i >= 0; --i) {
            newStrides[i] = p;
            p *= newDims[i];
        }
        if (newDims != m_pDims) {
            delete[] m_pDims;
            delete[] m_pStrides;
            m_pDims = newDims;
            m_pStrides = newStrides;
            m_nDims = nDims;
        }
    }

    void Reallocate(int count, bool reportLarge)
    {
        // Emptied first, so if new throws no pointer refers to the freed buffer.
        delete[] m_pData;
        m_pData = nullptr;
        m_nData = 0;
        const bool large = reportLarge && count > marray_detail::kLargeAllocation;
        if (large)
            EngineLogf("********* Allocating >10MB: %dkB\n", count / 1000);
        try {
            m_pData = new T[count];
        } catch (...) {
            // Clears the dims too, leaving a fully empty array before rethrowing.
            Clear();
            throw;
        }
        PreferLargePages(m_pData, sizeof(T) * static_cast<std::size_t>(count));
        m_nData = count;
        if (large)
            MemCheck(false);
    }

    // Does not free this array's own buffers; both callers empty it first.
    void TakeFrom(CZMRArray& other) noexcept
    {
        m_pData = other.m_pData;
        m_pDims = other.m_pDims;
        m_pStrides = other.m_pStrides;
        m_nDims = other.m_nDims;
        m_nData = other.m_nData;
        other.setDataNull();
    }
};

// Instantiated once in Array.cpp; these declarations keep every file that includes this header
// from instantiating them again.
extern template class CZMRArray<float>;
extern template class CZMRArray<int>;
extern template class CZMRArray<unsigned char>;
extern template class CZMRArray<bool>;
