// Every test executable runs with a Qt application (offscreen), numbers in the "C" locale,
// like the program itself, in automation mode, and with a data folder of its own.
#include <QApplication>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

// Without a data folder beside the executable, the program keeps its user files under
// $XDG_DATA_HOME; a test must never write into the real user's folder there.
class PrivateDataHome {
public:
    PrivateDataHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvok2-xdg-XXXXXX").string();
        if (::mkdtemp(pattern.data())) {
            folder = pattern;
            ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
        }
    }
    ~PrivateDataHome()
    {
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ec);
    }

private:
    std::string folder;
};

} // namespace

int main(int argc, char** argv)
{
    PrivateDataHome dataHome;
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // Message boxes answer their default instead of waiting for a click.
    qputenv("TARVOK2_AUTOMATION", "1");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
