/*
 * Starts the graphics service from configuration files written to a temporary folder and checks
 * its fields, its log and the settings it saves. The fixture prepares the environment and default
 * files, and each test then writes its own system.conf before acquiring anything. The settings
 * service is acquired before the graphics service and released after it, because the holders are
 * destroyed in reverse order. The log is examined once both are gone, so messages from shutdown
 * count too.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "media/Direct3DService.h"
#include "media/PixelShader.h"
#include "media/ResourceBuffer.h"
#include "platform/os/LogHook.h"
#include "system/IniFile.h"
#include "system/LogCapture.h"
#include "system/SettingService.h"
#include "system/SettingsTempFolder.h"

namespace {

const char* kStyle =
    "[Layout]\r\nFooterHeight=24\r\nSettingItemHeight=20\r\nExplorerHeaderHeight=18\r\nListItemHeight=16\r\n"
    "[Font]\r\nTitle=9,Family\r\n";

class Direct3DServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Falls back to the software Vulkan driver when it is installed and the environment names
        // no other, which lets the tests run on a machine without a graphics card.
        const char* lavapipe = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
        if (!std::getenv("VK_ICD_FILENAMES") && std::filesystem::exists(lavapipe))
            setenv("VK_ICD_FILENAMES", lavapipe, 1);
        setenv("TARVOK2_GPU_VALIDATION", "1", 1);
        folder.write("install/style.conf", kStyle);
        folder.write("data/tarvok2.ini", "");
    }
    // The service builds the YUV tables last, so every system.conf here carries one entry each way.
    void writeConfig(const std::string& config)
    {
        // The [YUV2RGB] header is appended straight after the caller's text, so that text has to
        // end with a line break or the header would run into its last key.
        folder.write("install/system.conf", "[Config]\r\n" + config +
                "[YUV2RGB]\r\n0=BT.601,0,1.0,0.0,1.402,1.0,-0.3441362862,-0.7141362862,1.0,1.772,0.0\r\n"
                "[RGB2YUV]\r\n0=BT.601,0,0.299,0.587,0.114,-0.1687358916,-0.3312641084,0.5,0.5,-0.4186875892,-0.0813124108\r\n");
    }
    Setting::SettingService::Sources sources() const { return {folder.widePath("data"), folder.widePath("install"), 96}; }

    SettingsTempFolder folder;
};

// Runs one whole life of the service with the format keys left empty, then reads the captured log.
// The expectations adapt to whether the device has ordered pixel access, so the test holds on
// either kind.
TEST_F(Direct3DServiceTest, LogsTheDeviceTheFormatsAndWarnsOnceWithoutOrderedViews)
{
    writeConfig("PixelFormat=\r\nMaskFormat=\r\nShadowBufferSize=512\r\n");
    LogCapture log;
    // The message box reports through the platform's hook, as in the program.
    Platform::setLogHook([](int, const char* source, const std::string& text) {
        System::Log::write(System::Log::INFO, source, text);
    });
    {
        System::ServiceHolder<Setting::SettingService> settings(sources());
        System::ServiceHolder<Media::Direct3DService> service;
        // Some work, so that shutdown has pooled images, pipelines and states to release.
        Media::ResourceBuffer a(8, 8), b(8, 8);
        Media::PixelShader copy;
        copy.loadEmbedded("test_copy.frag");
        copy.drawFromResource(b, a, nullptr);
        // Empty PixelFormat and MaskFormat entries give 10 and 65, whereas the shadow size comes
        // from the file.
        EXPECT_EQ(service->PixelFormat, 10);
        EXPECT_EQ(service->MaskFormat, 65);
        EXPECT_EQ(service->ShadowBufferSize, 512);
        EXPECT_EQ(service->sampleDesc.Count, 1u);
        EXPECT_EQ(service->MultiSampleCount, 8);
        EXPECT_EQ(service->MaxAnisotropy, 16);
        EXPECT_EQ(service->HighDpiMode, 1);
        EXPECT_EQ(service->OutputYUVColorSpace, u"");
        EXPECT_EQ(service->OutputYUVColorRange, 0);
    }
    // The hook is global and would otherwise stay in place for the tests that follow.
    Platform::setLogHook({});
    std::vector<std::string> device;
    int boxes = 0;
    // Validation also reports objects still alive when the device goes.
    for (const auto& line : log.lines)
        EXPECT_EQ(line.text.find("vulkan validation"), std::string::npos) << line.text;
    // Assumed present until the log reports 0. The warning box is then expected exactly once, or
    // not at all when the feature exists.
    bool interlock = true;
    for (const auto& line : log.lines) {
        if (line.source == "Media::Direct3DService::Direct3DService")
            device.push_back(line.text);
        if (line.text.starts_with("message box [Tarvok Plenar2]\nVulkan: ordered pixel access (fragment shader interlock) "
                                  "not supported.\n\n一部の機能が正しく動作しない可能性があります"))
            ++boxes;
        if (line.text == "D3D ROVsSupported : 0")
            interlock = false;
    }
    // This must stop the test on failure: device[0] and the subtraction of 7 below need enough
    // lines.
    ASSERT_GE(device.size(), 10u);
    EXPECT_TRUE(device[0].starts_with("D3D feature level : 0x0000b")) << device[0];
    EXPECT_EQ(boxes, interlock ? 0 : 1);
    const char* formats[] = {"DXGI_FORMAT_R8G8B8A8_UNORM", "DXGI_FORMAT_B8G8R8A8_UNORM", "DXGI_FORMAT_A8_UNORM",
        "DXGI_FORMAT_R16G16B16A16_FLOAT", "DXGI_FORMAT_G8R8_G8B8_UNORM", "DXGI_FORMAT_R16G16B16A16_UNORM",
        "DXGI_FORMAT_R16G16B16A16_SNORM"};
    // The format lines are the last seven from the constructor, so they are indexed from the end:
    // with ten lines they are 3 to 9. This leaves the number of device lines before them open.
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(device[device.size() - 7 + i], std::string("D3D ") + formats[i] + " Texture2D Supported : 1");
    // Then the YUV tables, one line per entry and direction.
    std::vector<std::string> yuv;
    for (const auto& line : log.lines)
        if (line.source == "Media::YUVformat::InitializeColorTable")
            yuv.push_back(line.text);
    EXPECT_EQ(yuv, (std::vector<std::string>{"[YUV2RGB] 0: BT.601", "[RGB2YUV] 0: BT.601"}));

    // The "Direct3D" section was written back with its defaults.
    System::IniFile saved;
    saved.loadFile(folder.widePath("data/tarvok2.ini"));
    const auto section = saved.getSection("Direct3D");
    EXPECT_EQ(section.findValue("MultiSampleCount").text, "8");
    EXPECT_EQ(section.findValue("MaxAnisotropy").text, "16");
    EXPECT_EQ(section.findValue("HighDpiMode").text, "1");
    EXPECT_EQ(section.findValue("OutputYUVColorSpace").text, "");
    // An empty text alone would not show that the key was written, so its presence is checked
    // separately.
    EXPECT_TRUE(section.keyMap().find("OutputYUVColorSpace"));
    EXPECT_EQ(section.findValue("OutputYUVColorRange").text, "0");
}

TEST_F(Direct3DServiceTest, StoredSettingsAreReadAndAMissingShadowSizeStopsStartUp)
{
    writeConfig("PixelFormat=10\r\nMaskFormat=65\r\nShadowBufferSize=1024\r\n");
    // Only two keys are stored, and both differ from what the first test saw as defaults (8 and an
    // empty name), so the values can only have come from this file.
    folder.write("data/tarvok2.ini", "[Direct3D]\r\nMultiSampleCount=4\r\nOutputYUVColorSpace=BT.709\r\n");
    {
        System::ServiceHolder<Setting::SettingService> settings(sources());
        System::ServiceHolder<Media::Direct3DService> service;
        EXPECT_EQ(service->MultiSampleCount, 4);
        EXPECT_EQ(service->OutputYUVColorSpace, u"BT.709");
        EXPECT_EQ(service->ShadowBufferSize, 1024);
    }
    // The holders above have ended with their block, so both services start afresh after this
    // rewrite, which drops ShadowBufferSize.
    writeConfig("PixelFormat=10\r\n");
    System::ServiceHolder<Setting::SettingService> settings(sources());
    EXPECT_THROW(Media::Direct3DService::acquire(), std::runtime_error);
    // A constructor that throws must leave no instance behind for later callers to find.
    EXPECT_EQ(Media::Direct3DService::get(), nullptr);
}

} // namespace
