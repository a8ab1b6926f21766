#include "LargePages.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace {

// Advice never changes what a buffer holds, whatever its size and alignment.
TEST(LargePages, AdviceLeavesEveryBufferAsItWas)
{
    PreferLargePages(nullptr, 8u << 20);
    for (const std::size_t bytes : {std::size_t(1), std::size_t(4) << 20, (std::size_t(9) << 20) + 123}) {
        std::vector<unsigned char> buffer(bytes + 1);
        for (std::size_t i = 0; i < buffer.size(); ++i)
            buffer[i] = static_cast<unsigned char>(i * 31 + 7);
        PreferLargePages(buffer.data() + 1, bytes);  // an odd start
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < buffer.size(); ++i)
            wrong += buffer[i] != static_cast<unsigned char>(i * 31 + 7);
        EXPECT_EQ(wrong, 0u) << bytes << " bytes";
    }
}

}  // namespace
