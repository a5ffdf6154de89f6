#pragma once
// A script in the data folder of the in-process program, trusted as the user would have
// trusted it before; gone again afterwards.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/os/FileTrust.h"

namespace TestSupport {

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
