#pragma once
// Sorting with the index permutation. Ties keep their original order in both
// directions (a descending sort is a stable sort on ">", not a reversed ascending
// one): later stages rely on that order.

#include <algorithm>
#include <vector>

#include "Array.h"

template <class T>
struct CSort {
    T value;
    int index;
};

template <class T>
bool operator<(const CSort<T>& a, const CSort<T>& b)
{
    return a.value < b.value;
}

template <class T>
bool operator>(const CSort<T>& a, const CSort<T>& b)
{
    return a.value > b.value;
}

// sorted holds a's values in order, indices the flat position each had in a;
// both are 1-D with a's element count whatever a's shape.
template <class T>
void Sort(CZMRArray<int>& indices, CZMRArray<T>& sorted, const CZMRArray<T>& a, bool ascending)
{
    const int n = a.m_nData;
    std::vector<CSort<T>> records(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        records[i] = CSort<T>{a.m_pData[i], i};
    if (ascending)
        std::stable_sort(records.begin(), records.end(), [](const CSort<T>& x, const CSort<T>& y) { return x < y; });
    else
        std::stable_sort(records.begin(), records.end(), [](const CSort<T>& x, const CSort<T>& y) { return x > y; });
    // a is read completely above, so it may be one of the results.
    indices.Create(n);
    sorted.Create(n);
    for (int i = 0; i < n; ++i) {
        indices.m_pData[i] = records[i].index;
        sorted.m_pData[i] = records[i].value;
    }
}

template <class T>
CZMRArray<int> SortIndex(const CZMRArray<T>& a, bool ascending)
{
    CZMRArray<int> indices;
    CZMRArray<T> sorted;
    Sort(indices, sorted, a, ascending);
    return indices;
}

template <class T>
void SortValue(CZMRArray<T>& sorted, const CZMRArray<T>& a, bool ascending)
{
    CZMRArray<int> indices;
    Sort(indices, sorted, a, ascending);
}

extern template void Sort(CZMRArray<int>&, CZMRArray<float>&, const CZMRArray<float>&, bool);
extern template void Sort(CZMRArray<int>&, CZMRArray<int>&, const CZMRArray<int>&, bool);
