#pragma once
// Working storage for the dense solvers: on the stack for the small systems that
// RANSAC and the camera updates solve millions of times, on the heap beyond that.

#include <cstddef>
#include <vector>

template <std::size_t StackFloats = 2048>
class CFloatScratch {
public:
    explicit CFloatScratch(std::size_t count)
    {
        if (count > StackFloats) {
            m_heap.resize(count);
            m_pData = m_heap.data();
        } else {
            m_pData = m_stack;
        }
    }
    CFloatScratch(const CFloatScratch&) = delete;
    CFloatScratch& operator=(const CFloatScratch&) = delete;

    float* data() { return m_pData; }

private:
    float m_stack[StackFloats];
    std::vector<float> m_heap;
    float* m_pData;
};
