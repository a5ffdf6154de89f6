/*
 * Sets up one temporary folder and one 2D service for the whole test program, and measures the
 * alpha of drawn canvases. Including the header is enough to register the set-up, which runs
 * before the first test and is undone after the last. Tests find their files through the static
 * folder path, which is filled in only once set-up has run.
 */
#pragma once
// The 2D service for drawing tests, with the file-name variables in a temporary folder,
// and helpers that read canvases.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "media/Direct2DService.h"
#include "platform/draw/Canvas.h"
#include "system/FileName.h"
#include "system/FilesTestSupport.h"

namespace DrawTest {

class Environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        folder = FilesTest::makeTempFolder();
        std::filesystem::create_directories(folder + "/figure");
        System::FileName::setVariableList({{u"%AppInstall%", FilesTest::wide(folder)},
            {u"%AppData%", FilesTest::wide(folder)}, {u"%Figure%", FilesTest::wide(folder + "/figure")}});
        Media::Direct2DService::acquire();
    }
    void TearDown() override
    {
        Media::Direct2DService::release();
        std::filesystem::remove_all(folder);
    }
    static inline std::string folder;
};

// Being inline, the variable is one object however many sources include the header, so the
// environment is registered once. GoogleTest takes ownership and deletes it.
inline ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new Environment);

// Alpha of every pixel, row by row.
inline std::vector<float> alphaOf(const Platform::Canvas& canvas)
{
    std::vector<float> out(static_cast<size_t>(canvas.width()) * canvas.height());
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            out[static_cast<size_t>(y) * canvas.width() + x] = canvas.pixel(x, y).a;
    return out;
}

inline double sum(const std::vector<float>& values)
{
    double s = 0;
    for (float v : values)
        s += v;
    return s;
}

// Centre of the alpha mass.
inline std::pair<double, double> centroid(const Platform::Canvas& canvas)
{
    // Pixels count at their centres: a single opaque pixel at (3, 2) gives (3.5, 2.5). A fully
    // transparent canvas gives (0, 0) instead of a division by zero.
    double sx = 0, sy = 0, s = 0;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            double a = canvas.pixel(x, y).a;
            sx += a * (x + 0.5);
            sy += a * (y + 0.5);
            s += a;
        }
    return s > 0 ? std::make_pair(sx / s, sy / s) : std::make_pair(0.0, 0.0);
}

} // namespace DrawTest
