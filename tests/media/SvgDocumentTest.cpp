/*
 * Writes small SVG documents to disk and checks how SvgDocument recognises, colours, scales and
 * refuses them. svg wraps a fragment in a root element, writeSvg stores the text and returns its
 * path, and that path goes to the constructor, canLoadFile or createCanvas. Drawn documents are
 * judged by single pixels away from the shapes' edges, so that edge smoothing does not disturb the
 * comparison. Refused documents must fail the check before loading as well as the drawing itself.
 */
#include <gtest/gtest.h>

#include "media/DrawTestSupport.h"
#include "media/SvgDocument.h"

namespace {

using Media::SvgDocument;

// The environment's folder has to be set before the first call. The tests share it, so each
// document has a name of its own.
std::u16string writeSvg(const std::string& name, const std::string& body)
{
    std::string path = DrawTest::Environment::folder + "/" + name;
    FilesTest::writeBytes(path, body);
    return FilesTest::wide(path);
}

// Passing rootAttributes replaces the default view box altogether. With the default, a canvas of
// 40 pixels shows 100 units, or 0.4 pixels per unit.
std::string svg(const std::string& inner, const std::string& rootAttributes = R"x(viewBox="0 0 100 100")x")
{
    return R"x(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )x" + rootAttributes
        + ">" + inner + "</svg>";
}

// No document here contains green, so green in a result can only come from the colour asked for.
const Platform::DrawColor kGreen{0, 1, 0, 1};

TEST(SvgDocument, RecognisesSvgByExtension)
{
    // The comparison ignores case and looks at the last extension; a file merely named svg has
    // none.
    EXPECT_TRUE(SvgDocument::isSvgFile(u"/a/icon.SVG"));
    EXPECT_TRUE(SvgDocument::isSvgFile(u"/a/b.c.svg"));
    EXPECT_FALSE(SvgDocument::isSvgFile(u"/a/svg"));
    EXPECT_FALSE(SvgDocument::isSvgFile(u"/a/icon.svgz"));
}

TEST(SvgDocument, MonochromeDocumentsTakeTheAskedColour)
{
    // Black is written in two ways and with two opacities, and the document must still count as
    // having one colour.
    auto path = writeSvg("mono.svg", svg(R"x(<rect width="50" height="100" fill="#000000"/>)x"
                                         R"x(<rect x="50" width="50" height="100" fill="#000" fill-opacity="0.5"/>)x"));
    auto image = SvgDocument::createCanvas(path, 40, 40, kGreen);
    ASSERT_TRUE(image);
    // At 0.4 pixels per unit, pixel 10 lies near unit 25 in the left rectangle and pixel 30 near
    // unit 75 in the right one.
    auto left = image->pixel(10, 20), right = image->pixel(30, 20);
    EXPECT_NEAR(left.g, 1.0f, 0.01f);
    EXPECT_NEAR(left.r, 0.0f, 0.01f);
    EXPECT_NEAR(right.a, 0.5f, 0.02f);   // its own opacity stays
    // Pixels are premultiplied, so full green at half opacity reads 0.5.
    EXPECT_NEAR(right.g, 0.5f, 0.02f);

    // A shape without a fill is black by the SVG default, and it takes the asked colour too.
    auto bare = writeSvg("bare.svg", svg(R"x(<circle cx="50" cy="50" r="50"/>)x"));
    auto white = SvgDocument::createCanvas(bare, 40, 40, kGreen);
    ASSERT_TRUE(white);
    EXPECT_NEAR(white->pixel(20, 20).g, 1.0f, 0.01f);
    EXPECT_NEAR(white->pixel(20, 20).r, 0.0f, 0.01f);
    EXPECT_TRUE(SvgDocument(bare).isMonochrome());
}

TEST(SvgDocument, ColouredDocumentsKeepTheirColours)
{
    // One colour comes from a style and the other from an rgb() attribute, so both notations have
    // to be noticed. With two colours the requested green must not be applied.
    auto path = writeSvg("two.svg", svg(R"x(<rect width="50" height="100" style="fill:#ff0000"/>)x"
                                        R"x(<rect x="50" width="50" height="100" fill="rgb(0,0,255)"/>)x"));
    EXPECT_FALSE(SvgDocument(path).isMonochrome());
    auto image = SvgDocument::createCanvas(path, 40, 40, kGreen);
    ASSERT_TRUE(image);
    EXPECT_NEAR(image->pixel(10, 20).r, 1.0f, 0.01f);
    EXPECT_NEAR(image->pixel(30, 20).b, 1.0f, 0.01f);
}

TEST(SvgDocument, ViewBoxTransformsAndGradientsRenderAtTheAskedSize)
{
    // A quarter of the view box, moved by a group transform, with a gradient fill.
    auto path = writeSvg("scene.svg",
        svg(R"x(<defs><linearGradient id="g" x1="0" x2="1" y1="0" y2="0">)x"
            R"x(<stop offset="0" stop-color="#ff0000"/><stop offset="1" stop-color="#0000ff"/></linearGradient></defs>)x"
            R"x(<g transform="translate(5,0)"><rect width="5" height="5" fill="url(#g)"/></g>)x",
            R"x(viewBox="0 0 10 10" width="10" height="10")x"));
    // Ten units on 200 pixels make 20 pixels per unit, so the rectangle covers x 100 to 200 and y
    // 0 to 100. The root's own width of 10 must not limit the canvas.
    auto image = SvgDocument::createCanvas(path, 200, 200, kGreen);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 200);
    EXPECT_LT(image->pixel(50, 50).a, 0.01f);      // left half empty
    EXPECT_LT(image->pixel(150, 150).a, 0.01f);    // bottom empty
    // Pixel 103 lies about 3.5 percent into the gradient and pixel 197 about 97.5 percent, so the
    // 0.8 limits leave room for interpolation.
    auto start = image->pixel(103, 50), end = image->pixel(197, 50);
    EXPECT_GT(start.r, 0.8f);
    EXPECT_GT(end.b, 0.8f);

    // Without a view box the document's units are pixels.
    auto unitPath = writeSvg("units.svg", R"x(<svg xmlns="http://www.w3.org/2000/svg"><rect width="10" height="10"/></svg>)x");
    auto units = SvgDocument::createCanvas(unitPath, 100, 100, kGreen);
    ASSERT_TRUE(units);
    // The rectangle of 10 units fills exactly pixels 0 to 9 and is not stretched to the canvas.
    EXPECT_GT(units->pixel(5, 5).a, 0.99f);
    EXPECT_LT(units->pixel(20, 20).a, 0.01f);
}

TEST(SvgDocument, RefusesDocumentsThatReachOutsideOrExplode)
{
    // Each entity repeats the one before it many times, so the sizes multiply and a short file
    // stands for a very long text.
    const std::string laughs = R"x(<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY a "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa">)x"
        R"x(<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">)x"
        R"x(<!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">]>)x"
        + svg("<text>&d;</text>");
    // The first six bodies reach outside the document, each by a different route: href, xlink,
    // paint, style import, stylesheet instruction and external entity. After them come the growing
    // entities, XML that breaks off, and a root that is not svg.
    struct Case {
        const char* name;
        std::string body;
    } cases[] = {
        {"image.svg", svg(R"x(<image href="photo.png" width="10" height="10"/>)x")},
        {"xlink.svg", svg(R"x(<use xlink:href="other.svg#shape"/>)x")},
        {"remote.svg", svg(R"x(<rect width="10" height="10" fill="url(http://example.com/p.svg#g)"/>)x")},
        {"import.svg", svg(R"x(<style>@import url(theme.css);</style>)x")},
        {"sheet.svg", R"x(<?xml-stylesheet href="theme.css"?>)x" + svg("")},
        {"external.svg", R"x(<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY e SYSTEM "/etc/passwd">]>)x" + svg("<text>&e;</text>")},
        {"laughs.svg", laughs},
        {"broken.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect"},
        {"notsvg.svg", "<html/>"},
    };
    for (const Case& c : cases) {
        auto path = writeSvg(c.name, c.body);
        EXPECT_FALSE(SvgDocument::canLoadFile(path)) << c.name;
        // Drawing must refuse by itself, for callers that never ask canLoadFile.
        EXPECT_FALSE(SvgDocument::createCanvas(path, 10, 10, kGreen)) << c.name;
    }
    // A missing file gives false and not an exception.
    EXPECT_FALSE(SvgDocument::canLoadFile(u"/nonexistent/x.svg"));
    // Inline data and references inside the document stay allowed.
    auto inner = writeSvg("inner.svg", svg(R"x(<defs><rect id="r" width="10" height="10"/></defs><use href="#r"/>)x"
                                           R"x(<image href="data:image/png;base64,AAAA" width="1" height="1"/>)x"));
    EXPECT_TRUE(SvgDocument::canLoadFile(inner));
}

TEST(SvgDocument, RefusalNamesTheReason)
{
    auto path = writeSvg("why.svg", svg(R"x(<image href="/etc/hostname"/>)x"));
    // The constructor reports a refusal by throwing, unlike canLoadFile. FAIL records the error
    // and leaves the test, so by default the handler below does not swallow it.
    try {
        SvgDocument document(path);
        FAIL() << "refused document was read";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("SVG document refers to an external file."), std::string::npos);
    }
}

} // namespace
