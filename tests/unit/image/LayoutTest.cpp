// Memory layout classification, the ranges derived from it, and the page queries.
#include <gtest/gtest.h>

#include "image/ProgramImage.h"

namespace {

// Marks each listed page as used by clearing the byte at offset 17 of that page. That one changed
// byte is enough for the page to count. RangesFollowTheLayout looks for the same byte in
// blockCopy.
ProgramImage WithPages(std::initializer_list<int> pages) {
    ProgramImage image;
    for (int p : pages)
        image.bytes[static_cast<size_t>(p + 17)] = 0x00;
    return image;
}

// The rows are in rule order. Pages 0xC0000..0xFFF00 also fall inside the 384K and 512K ranges but
// classify as 256K. A last page of exactly 0x8FF00 gives sub-system, and 0x90000 gives 512K. Pages
// below 0x0C000 are ignored, so that row behaves like "nothing used".
TEST(Layout, ClassificationRulesInOrder) {
    struct Case {
        const char* name;
        std::initializer_list<int> pages;
        bool fits;
        // Read only when fits is true; rows that don't fit carry mlFlash256K just to fill the
        // field.
        MemoryLayout layout;
    } cases[] = {
        {"16K", {0x0C000, 0x0FF00}, true, mlFlash16K},
        {"256K, also inside the 384K and 512K rules", {0xC0000, 0xFFF00}, true, mlFlash256K},
        {"384K", {0xA0000, 0xFFF00}, true, mlFlash384K},
        {"384K lowest start", {0xA0000, 0xA0100}, true, mlFlash384K},
        {"sub-system, last page exactly 0x8FF00", {0x80000, 0x8FF00}, true, mlSubSystem},
        {"512K, last page just above 0x8FF00", {0x80000, 0x90000}, true, mlFlash512K},
        {"512K to the top", {0x80000, 0xFFF00}, true, mlFlash512K},
        {"16K to 256K span", {0x0C000, 0xC0000}, false, mlFlash256K},
        {"below 0x80000 and above 16K", {0x10000}, false, mlFlash256K},
        {"just below 0x80000", {0x7FF00, 0x80000}, false, mlFlash256K},
        {"nothing used", {}, false, mlFlash256K},
        {"all below 0x0C000 never counts", {0x00000, 0x0BF00}, false, mlFlash256K},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramImage image = WithPages(c.pages);
        EXPECT_EQ(image.ClassifyLayout(), c.fits);
        if (c.fits) {
            EXPECT_EQ(image.layout, c.layout);
        }
    }
}

// start is the lowest used page, so 0x0C100 rather than 0x0C000, while top is fixed by the layout.
// The sub-system block sits 0x40 into the start page (0x80040). The checksum follows the block by
// two bytes. The seven ID code addresses are fixed offsets into the vector page; for 16K the first
// is 0x0FF00 + 0xDF = 0x0FFDF.
TEST(Layout, RangesFollowTheLayout) {
    struct Case {
        std::initializer_list<int> pages;
        int start, top, block, vectorPage;
    } cases[] = {
        {{0x0C100, 0x0FF00}, 0x0C100, 0x0FFFF, 0x0C100, 0x0FF00},
        {{0xC0000}, 0xC0000, 0xFFFFF, 0xC0000, 0xFFF00},
        {{0x80000, 0x80200}, 0x80000, 0x8F7FD, 0x80040, 0x8FF00},
        {{0x81000, 0x90000}, 0x81000, 0xFFFFF, 0x81000, 0xFFF00},
    };
    for (const Case& c : cases) {
        ProgramImage image = WithPages(c.pages);
        ASSERT_TRUE(image.ClassifyLayout());
        EXPECT_EQ(image.range.start, c.start);
        EXPECT_EQ(image.range.top, c.top);
        EXPECT_EQ(image.range.blockAddress, c.block);
        EXPECT_EQ(image.range.checksumAddress, c.block + 2);
        const std::array<int32_t, 7> ids{0xDF, 0xE3, 0xEB, 0xEF, 0xF3, 0xF7, 0xFB};
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(image.range.idCodeAddresses[i], c.vectorPage + ids[i]);
        // WithPages cleared byte 17 of the start page too, so this 0 shows that blockCopy is that
        // page, even when the block itself sits at 0x40.
        EXPECT_EQ(image.blockCopy[17], 0x00); // the block copy is the start page
    }
}

TEST(Layout, UsedPagesCountFromStartBelowTop) {
    // 0x8F700 starts below the top 0x8F7FD, so it counts even though the page runs past the top.
    ProgramImage image = WithPages({0x80000, 0x80100, 0x8F700, 0x8F800});
    ASSERT_TRUE(image.ClassifyLayout());
    ASSERT_EQ(image.layout, mlSubSystem);
    // 0x8F800 lies above the sub-system top 0x8F7FD and is not counted.
    EXPECT_EQ(image.CountUsedPages(), 3);
}

} // namespace
