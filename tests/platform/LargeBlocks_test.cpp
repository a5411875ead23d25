// The allocator's settings: large blocks mapped on their own and given
// back, small ones freed at the top of the heap kept there up to a limit
// rather than given back and taken again at the next frame.

#include "platform/process/LargeBlocks.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define CORVALO_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVALO_OWN_ALLOCATOR 1
#endif
#endif

namespace {

constexpr size_t kSmallBlock = 64 * 1024;

class LargeBlocksTest : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef CORVALO_OWN_ALLOCATOR
        GTEST_SKIP() << "the sanitizer's allocator stands in for the C library's heap";
#endif
        platform::GiveBackLargeBlocks();
    }

    // The blocks held, kept out of the heap so that nothing of the test's
    // own lies above them there.
    struct Blocks {
        std::array<void*, 512> at{};
        size_t count = 0;
    };

    // Takes blocks of the small size until `bytes` are held, each written
    // so that its pages are really taken.
    static void TakeSmallBlocks(Blocks& blocks, size_t bytes) {
        ASSERT_LE(bytes / kSmallBlock, blocks.at.size());
        for (size_t held = 0; held < bytes; held += kSmallBlock) {
            void* block = std::malloc(kSmallBlock);
            ASSERT_NE(nullptr, block);
            std::memset(block, 1, kSmallBlock);
            blocks.at[blocks.count++] = block;
        }
    }

    static void FreeAll(Blocks& blocks) {
        while (blocks.count)
            std::free(blocks.at[--blocks.count]);
    }

    static uintptr_t HeapTop() { return reinterpret_cast<uintptr_t>(sbrk(0)); }
};

TEST_F(LargeBlocksTest, ALargeBlockIsGivenBackWhenFreed) {
    // One larger than the space the heap keeps is mapped on its own; a
    // smaller one may come from that space. Either way nothing of it is
    // held past the kept space once it is freed.
    for (const size_t size : {platform::kLargeBlockBytes, size_t{4} << 20, size_t{32} << 20}) {
        const size_t mappedBefore = mallinfo2().hblks;
        void* block = std::malloc(size);
        ASSERT_NE(nullptr, block);
        std::memset(block, 1, size);
        if (size > platform::kKeptHeapTopBytes) {
            EXPECT_EQ(mappedBefore + 1, mallinfo2().hblks) << size;
        }
        std::free(block);
        EXPECT_EQ(mappedBefore, mallinfo2().hblks) << size;
        EXPECT_LE(mallinfo2().keepcost, platform::kKeptHeapTopBytes) << size;
    }
}

TEST_F(LargeBlocksTest, SmallBlocksFreedAtTheTopStayInTheHeap) {
    // A frame's worth of the rasteriser's blocks, taken and freed twice:
    // the second time the heap neither grows nor shrinks.
    static Blocks blocks;
    for (const size_t bytes : {size_t{1} << 20, size_t{3} << 20, size_t{6} << 20}) {
        TakeSmallBlocks(blocks, bytes);
        const uintptr_t grown = HeapTop();
        FreeAll(blocks);
        EXPECT_EQ(grown, HeapTop()) << bytes;
        TakeSmallBlocks(blocks, bytes);
        EXPECT_EQ(grown, HeapTop()) << bytes;
        FreeAll(blocks);
        EXPECT_GE(mallinfo2().keepcost, bytes) << bytes;
    }
}

TEST_F(LargeBlocksTest, MoreThanTheKeptSpaceFreedAtTheTopGoesBack) {
    static Blocks blocks;
    TakeSmallBlocks(blocks, platform::kKeptHeapTopBytes + (4u << 20));
    const uintptr_t grown = HeapTop();
    FreeAll(blocks);
    EXPECT_LT(HeapTop(), grown);
    EXPECT_LE(mallinfo2().keepcost, platform::kKeptHeapTopBytes);
}

} // namespace
