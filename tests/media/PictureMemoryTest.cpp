#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <unistd.h>
#include <vector>

#include "media/ImageBuffer.h"
#include "media/PixelFormat.h"

namespace {

using Media::ImageBuffer;
using Media::PictureBlock;
using Media::PixelFormat;

double residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

std::shared_ptr<ImageBuffer> writtenPicture()
{
    auto picture = ImageBuffer::makeShared(PixelFormat::kRGBA8, 1920, 1080);
    std::memset(picture->data(), 0x5A, picture->byteSize());
    return picture;
}

} // namespace

// A sequence drops its pictures while other memory stays in use around them: what is
// dropped leaves the process, but for a small reserve.
TEST(PictureMemoryTest, DroppedPicturesLeaveTheProcessButForASmallReserve)
{
    writtenPicture(); // the allocator's own threshold follows what was freed before
    std::vector<std::shared_ptr<ImageBuffer>> pictures;
    std::vector<std::unique_ptr<char[]>> between;
    const double before = residentMegabytes();
    for (int i = 0; i < 12; ++i) {
        pictures.push_back(writtenPicture());
        between.emplace_back(new char[64 << 10]);
        std::memset(between.back().get(), 1, 64 << 10);
    }
    EXPECT_GT(residentMegabytes() - before, 60.0); // a reserve left by earlier pictures is reused
    pictures.clear();
    const double reserve = double(PictureBlock::kReserveBytes) / (1024.0 * 1024.0);
    EXPECT_LT(residentMegabytes() - before, reserve + 4.0);
    EXPECT_LE(PictureBlock::reservedBytes(), PictureBlock::kReserveBytes);
}

// The next picture of the same size takes a dropped one's pages instead of faulting new
// ones in; another size does not take them.
TEST(PictureMemoryTest, TheNextPictureOfTheSameSizeReusesADroppedBlock)
{
    auto first = writtenPicture();
    const uint8_t* pages = first->data();
    first.reset();
    auto small = ImageBuffer::makeShared(PixelFormat::kRGBA8, 640, 480);
    EXPECT_NE(small->data(), pages);
    auto next = writtenPicture();
    EXPECT_EQ(next->data(), pages);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(next->data()) % PictureBlock::kAlignment, 0u);

    // A picture larger than the whole reserve is still kept alone for the next one.
    auto large = ImageBuffer::makeShared(PixelFormat::kRGBA16, 2560, 1440);
    ASSERT_GT(large->byteSize(), PictureBlock::kReserveBytes);
    const uint8_t* largePages = large->data();
    const size_t largeBytes = large->byteSize();
    large.reset();
    EXPECT_EQ(PictureBlock::reservedBytes(), largeBytes);
    EXPECT_EQ(ImageBuffer::makeShared(PixelFormat::kRGBA16, 2560, 1440)->data(), largePages);
}
