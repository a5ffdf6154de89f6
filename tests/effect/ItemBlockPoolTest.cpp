/*
 * Checks that blocks from the pool keep apart, come back for reuse and can be requested by several
 * threads at once. Every block is filled with a mark and compared later, after other blocks were
 * written, so an overlap shows up as a foreign byte.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "effect/ItemBlockPool.h"

namespace {

// The size is kept with the pointer because release needs it as well as the address.
struct Block {
    unsigned char* memory;
    size_t bytes;
    unsigned char mark;
};

void fill(const Block& b) { std::memset(b.memory, b.mark, b.bytes); }

bool intact(const Block& b)
{
    for (size_t i = 0; i < b.bytes; ++i)
        if (b.memory[i] != b.mark)
            return false;
    return true;
}

// Blocks of every size class and past the largest: each keeps its own bytes while all the
// others are written, and a released block is what the next request of its size gets.
TEST(ItemBlockPoolTest, BlocksDoNotOverlapAndAreReused)
{
    std::vector<Block> blocks;
    // The sizes sit on both sides of 64 and 8192, where a rounding error would show.
    for (size_t bytes : {1, 63, 64, 65, 200, 1000, 2368, 4096, 8191, 8192, 8193, 20000}) {
        for (int copy = 0; copy < 3; ++copy) {
            auto* memory = static_cast<unsigned char*>(Effect::ItemBlockPool::allocate(bytes));
            if (bytes <= 8192) {
                EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % 64, 0u) << bytes;
            }
            // 12 sizes with 3 copies make 36 blocks, marked 1 to 36, so no two share a mark.
            blocks.push_back({memory, bytes, static_cast<unsigned char>(blocks.size() + 1)});
            fill(blocks.back());
        }
    }
    for (const Block& b : blocks)
        EXPECT_TRUE(intact(b)) << b.bytes;

    Effect::ItemBlockPool::release(blocks[4].memory, blocks[4].bytes);
    void* again = Effect::ItemBlockPool::allocate(blocks[4].bytes);
    // The entry in blocks is valid again, so the loop below releases this memory once.
    EXPECT_EQ(again, blocks[4].memory);
    for (const Block& b : blocks)
        Effect::ItemBlockPool::release(b.memory, b.bytes);
}

TEST(ItemBlockPoolTest, ThreadsShareThePool)
{
    std::vector<std::thread> threads;
    // One slot per thread, read after the joins, so no lock is needed.
    std::vector<int> broken(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &broken] {
            std::vector<Block> mine;
            for (int round = 0; round < 2000; ++round) {
                const size_t bytes = 64 + size_t((round * 37 + t * 11) % 3000);
                // Marks run from 1 to 50 for the first thread and 151 to 200 for the last, so
                // threads never share one.
                mine.push_back({static_cast<unsigned char*>(Effect::ItemBlockPool::allocate(bytes)), bytes,
                    static_cast<unsigned char>(t * 50 + round % 50 + 1)});
                fill(mine.back());
                if (round % 3 == 0) {
                    broken[t] += !intact(mine.front());
                    Effect::ItemBlockPool::release(mine.front().memory, mine.front().bytes);
                    mine.erase(mine.begin());
                }
            }
            for (const Block& b : mine) {
                broken[t] += !intact(b);
                Effect::ItemBlockPool::release(b.memory, b.bytes);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(broken, std::vector<int>(4, 0));
}

} // namespace
