// The text forms of arrays and vectors that the engine's data files are made of.
// The first byte picks the item type; whatever is read must write out and read
// back to the same text.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "ArrayIO.h"
#include "FuzzInputFile.h"
#include "Matrix.h"

namespace {

template <class T>
std::string Written(const T& item)
{
    std::ostringstream out;
    out.precision(std::numeric_limits<float>::max_digits10);
    out << item;
    return out.str();
}

template <class T>
void ReadWriteRead(const std::string& text)
{
    std::istringstream in(text);
    T item{};
    in >> item;
    if (in.fail())
        return;
    const std::string once = Written(item);
    std::istringstream again(once);
    T copy{};
    again >> copy;
    FUZZ_CHECK(!again.fail());
    FUZZ_CHECK(Written(copy) == once);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 13) {
    case 0: ReadWriteRead<CZMRArray<float>>(text); break;
    case 1: ReadWriteRead<CZMRArray<int>>(text); break;
    case 2: ReadWriteRead<CMatrix<float>>(text); break;
    case 3: ReadWriteRead<CMatrix<int>>(text); break;
    case 4: ReadWriteRead<std::vector<int>>(text); break;
    case 5: ReadWriteRead<std::vector<float>>(text); break;
    case 6: ReadWriteRead<std::vector<bool>>(text); break;
    case 7: ReadWriteRead<std::vector<std::string>>(text); break;
    case 8: ReadWriteRead<std::vector<CZMRArray<int>>>(text); break;
    case 9: ReadWriteRead<std::vector<CMatrix<float>>>(text); break;
    case 10: ReadWriteRead<std::vector<CMatrix<int>>>(text); break;
    case 11: ReadWriteRead<std::vector<std::vector<int>>>(text); break;
    default: ReadWriteRead<std::vector<std::vector<CMatrix<int>>>>(text); break;
    }
    return 0;
}
