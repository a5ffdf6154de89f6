#pragma once
// Script files in a run's Script folder, recorded as trusted in its module.ini, so that the
// program registers them at start-up without asking.
#include <QImage>

#include <filesystem>
#include <string>

#include "app/ProgramRun.h"
#include "platform/os/FileTrust.h"

namespace ScriptTest {

class TrustedScripts {
public:
    explicit TrustedScripts(TestSupport::ProgramRun& run) : run(run)
    {
        std::filesystem::create_directories(folder());
        std::filesystem::permissions(folder(), std::filesystem::perms::owner_all);
    }

    std::filesystem::path folder() const { return run.dataFolder() / "Script"; }

    void add(const std::string& name, const std::string& text)
    {
        run.writeFile(folder() / name, text);
        trust(name);
    }
    void copy(const std::filesystem::path& from, const std::string& name)
    {
        std::filesystem::copy_file(from, folder() / name, std::filesystem::copy_options::overwrite_existing);
        trust(name);
    }

private:
    void trust(const std::string& name)
    {
        ini += "[" + name + "]\r\ntrust=1\r\nsha256=" + Platform::sha256OfFile((folder() / name).string()) + "\r\n";
        run.writeFile(run.dataFolder() / "module.ini", ini);
    }

    TestSupport::ProgramRun& run;
    std::string ini;
};

// The ink's centre of mass along x, in pixels (-1 without ink).
inline double inkX(const QImage& image)
{
    double mass = 0, sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const double a = qAlpha(image.pixel(x, y)) / 255.0;
            mass += a;
            sum += a * x;
        }
    return mass > 0 ? sum / mass : -1;
}

// How often a text occurs in another.
inline int occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

} // namespace ScriptTest
