// Byte arrays that start zeroed: small ones from the heap, large ones mapped.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "platform/zeroed_memory.h"

TEST(ZeroedBytes, EverySizeStartsZeroedAndRenewingEmptiesIt) {
    for (size_t n : {size_t(1), size_t(4096), size_t(256 * 1024 - 1), size_t(256 * 1024), size_t(3u << 20)}) {
        ZeroedBytes bytes(n);
        ASSERT_EQ(bytes.size(), n);
        EXPECT_TRUE(std::all_of(bytes.data(), bytes.data() + n, [](uint8_t b) { return b == 0; })) << n;
        bytes[0] = bytes[n - 1] = 0xA5;
        bytes.renew(n);
        EXPECT_TRUE(bytes[0] == 0 && bytes[n - 1] == 0) << n;
        // Renewed smaller and then as large again, in the same block: what
        // was written past the smaller size reads as zero too.
        bytes[n - 1] = 0x5A;
        bytes.renew(n / 2);
        bytes.renew(n);
        EXPECT_EQ(bytes[n - 1], 0) << n;
        bytes[n / 2] = 7;
        ZeroedBytes moved(std::move(bytes));
        EXPECT_EQ(moved.size(), n);
        EXPECT_EQ(moved[n / 2], 7);
        EXPECT_EQ(bytes.size(), 0u);
        bytes = std::move(moved);
        EXPECT_EQ(bytes[n / 2], 7);
    }
}
