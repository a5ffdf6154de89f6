// The built-in container readers (AVI/AVI2, WAV, BMP, TGA) over bytes from memory: the file
// opened, then every picture and block it offers read, as the caches would (an AVI file of
// several sound tracks also for its last track).
#include <QGuiApplication>

#include <exception>
#include <string>

#include "FuzzSupport.h"
#include "plugin/AviFileReader.h"
#include "plugin/ByteSource.h"
#include "plugin/ImageFileReader.h"
#include "plugin/InputFileCheck.h"
#include "plugin/WaveFileReader.h"
#include "system/Config.h"

namespace {

std::shared_ptr<Plugin::InputFile> open(const std::shared_ptr<Plugin::ByteSource>& source)
{
#if defined(TARVOK2_FUZZ_AVI)
    return Plugin::AviFileReader::openSource(source);
#elif defined(TARVOK2_FUZZ_WAV)
    return Plugin::WaveFileReader::openSource(source);
#elif defined(TARVOK2_FUZZ_BMP)
    return Plugin::ImageFileReader::openBmp(source);
#else
    return Plugin::ImageFileReader::openTga(source);
#endif
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    Fuzz::initialize();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    static auto user = System::Config::acquireUserDocument();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        const auto source = Plugin::ByteSource::fromBytes(std::string(reinterpret_cast<const char*>(data), size));
        if (auto file = open(source)) {
            Plugin::InputFileCheck::readAll(*file, 8, 4);
#if defined(TARVOK2_FUZZ_AVI)
            // A file of several sound tracks is read again for its last one.
            if (const int32_t tracks = file->getInfo().audioTracks; tracks > 1)
                if (auto track = Plugin::AviFileReader::openNamedSource(source->reopen(), u"", tracks - 1))
                    Plugin::InputFileCheck::readAll(*track, 8, 4);
#endif
        }
    } catch (const std::exception&) {
        // A refused file is the expected answer to most inputs.
    }
    return 0;
}
