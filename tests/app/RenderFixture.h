#pragma once
// An end-to-end test through tarvok2-render: a project text written into a run folder,
// frames (and sound) rendered into a fresh output folder, and the frames read back.
#include <gtest/gtest.h>

#include <QImage>
#include <QStringList>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/ProgramRun.h"
#include "platform/os/FileTrust.h"

namespace TestSupport {

class RenderFixture : public ::testing::Test {
protected:
    // Renders frames [first, last] of the project, with their sound when asked; a render
    // that has not ended after timeoutMs fails (a bound for a stuck render, generous enough
    // for a heavy one on a machine busy with other work).
    void render(const std::string& project, int first, int last, bool audio = false, int timeoutMs = 240000)
    {
        const std::filesystem::path path = run.root / "scene.tvp2";
        run.writeFile(path, project);
        std::filesystem::remove_all(run.root / "out");
        QStringList args{QString::fromStdString(path.string()), QString::fromStdString((run.root / "out").string()),
            "--frames", QString::fromStdString(std::to_string(first) + "-" + std::to_string(last))};
        if (audio)
            args << "--audio";
        run.startTool(TARVOK2_RENDER_BINARY, args);
        ASSERT_TRUE(run.waitForExit(timeoutMs)) << run.standardError();
        ASSERT_FALSE(run.crashed());
        ASSERT_EQ(run.exitCode(), 0) << run.standardError();
    }
    // The rendered sound (render with audio): interleaved stereo floats.
    std::vector<float> samples() const
    {
        const std::string wav = run.readFile(run.root / "out" / "audio.wav");
        const size_t data = wav.find("data");
        EXPECT_NE(data, std::string::npos);
        if (data == std::string::npos)
            return {};
        uint32_t bytes = 0;
        std::memcpy(&bytes, wav.data() + data + 4, 4);
        std::vector<float> out(bytes / 4);
        std::memcpy(out.data(), wav.data() + data + 8, out.size() * 4);
        return out;
    }
    QImage frame(int index) const
    {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06d.png", index);
        QImage image(QString::fromStdString((run.root / "out" / name).string()));
        EXPECT_FALSE(image.isNull()) << name;
        return image.convertToFormat(QImage::Format_RGBA8888);
    }
    // A script file in the data folder's script folder, trusted as the user would have
    // trusted it before the run.
    void writeTrustedScript(const std::string& name, const std::string& text)
    {
        namespace fs = std::filesystem;
        const fs::path scripts = run.dataFolder() / "Script";
        fs::create_directories(scripts);
        fs::permissions(scripts, fs::perms::owner_all);
        run.writeFile(scripts / name, text);
        run.writeFile(run.dataFolder() / "module.ini",
            "[" + name + "]\r\ntrust=1\r\nsha256=" + Platform::sha256OfFile((scripts / name).string()) + "\r\n");
    }

    ProgramRun run;
};

} // namespace TestSupport
