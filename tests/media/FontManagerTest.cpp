#include <gtest/gtest.h>

#include "media/DrawTestSupport.h"
#include "media/FontManager.h"

namespace {

Media::FontManager& fonts() { return Media::Direct2DService::Get().fontManager(); }

TEST(FontManager, ListsEveryFamilyOnceWithItsRegularFace)
{
    const Media::FontDefine* noto = fonts().find(u"Noto Sans CJK JP");
    ASSERT_TRUE(noto);
    EXPECT_EQ(noto->font.weight, 400);
    EXPECT_EQ(noto->hide, 0);   // an English name in an English (or unset) locale
    ASSERT_TRUE(fonts().find(u"DejaVu Sans Light"));
    ASSERT_TRUE(fonts().find(u"DejaVu Sans"));

    auto byOrder = fonts().getFontList();
    for (size_t i = 1; i < byOrder.size(); ++i)
        EXPECT_LE(byOrder[i - 1]->order, byOrder[i]->order);
    auto byName = fonts().getFontListByName();
    EXPECT_EQ(byName.size(), byOrder.size());
}

TEST(FontManager, BoldAndItalicResolveToFacesOrSimulations)
{
    auto regular = fonts().getFont(u"DejaVu Sans", false, false);
    auto bold = fonts().getFont(u"DejaVu Sans", true, false);
    EXPECT_EQ(bold.file.weight, 700);   // 400 + 200 finds the bold face
    EXPECT_FALSE(bold.simulateBold);
    EXPECT_NE(bold.file.path, regular.file.path);

    // No italic Japanese face is installed: the upright one is slanted.
    auto italic = fonts().getFont(u"Noto Sans CJK JP", false, true);
    EXPECT_TRUE(italic.simulateItalic);

    // A name that is not registered takes the default (here the fallback) family.
    auto unknown = fonts().getFont(u"Yu Gothic UI", true, false);
    EXPECT_GE(unknown.file.weight, 600);
    EXPECT_NE(unknown.file.path.find("NotoSansCJK"), std::string::npos);
}

} // namespace
