#pragma once
// A script in the data folder of the in-process program, trusted as the user would have
// trusted it before; gone again afterwards.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/FileTrust.h"

namespace TestSupport {

// Scripts (file name, text) in the script folder of a data folder, trusted as the user would
// have trusted them before the run; the folder and files writable by their owner only.
inline void writeTrustedScripts(const std::filesystem::path& data,
    const std::vector<std::pair<std::string, std::string>>& scripts)
{
    namespace fs = std::filesystem;
    const fs::path folder = data / "Script";
    fs::create_directories(folder);
    std::string trust;
    for (const auto& [name, text] : scripts) {
        std::ofstream(folder / name, std::ios::binary) << text;
        fs::permissions(folder / name, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read
                | fs::perms::others_read);
        trust += "[" + name + "]\r\ntrust=1\r\nsha256=" + Platform::sha256OfFile((folder / name).string()) + "\r\n";
    }
    fs::permissions(folder, fs::perms::owner_all);
    std::ofstream(data / "module.ini", std::ios::binary) << trust;
}

class TrustedScript {
public:
    TrustedScript(const std::string& name, const std::string& text)
    {
        namespace fs = std::filesystem;
        const char* home = std::getenv("XDG_DATA_HOME");
        data = fs::path(home ? home : "/tmp") / "tarvok2";
        fs::create_directories(data / "Script");
        script = data / "Script" / name;
        std::ofstream(script, std::ios::binary) << text;
        fs::permissions(script, fs::perms::owner_read | fs::perms::owner_write);
        std::ofstream(data / "module.ini", std::ios::binary)
            << "[" << name << "]\r\ntrust=1\r\nsha256=" << Platform::sha256OfFile(script.string()) << "\r\n";
    }
    ~TrustedScript()
    {
        std::error_code ec;
        std::filesystem::remove(script, ec);
        std::filesystem::remove(data / "module.ini", ec);
    }
    TrustedScript(const TrustedScript&) = delete;
    TrustedScript& operator=(const TrustedScript&) = delete;

private:
    std::filesystem::path data, script;
};

} // namespace TestSupport
