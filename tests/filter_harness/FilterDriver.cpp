// tarvok2-filter IN.png OUT.png|OUT.rgba16f CHAIN.ini [--frame N] [--length N] [--rate R/S]
//                [--frame-size WxH] [--data FOLDER]
// tarvok2-filter IN.f32 OUT.f32 CHAIN.ini [--audio-rate 48000] [--length N] [--rate R/S] [--data FOLDER]
//
// Runs a chain of effect sections (project-file form, "effect.name" first) on an 8- or
// 16-bit PNG and writes the result as a 16-bit straight-alpha PNG, or as raw premultiplied
// half floats (R, G, B, A per pixel, rows top to bottom). Prints the size, the placement
// adjustment's centre and position offsets, its opacity and whether a picture came out,
// then one line per separate drawing the chain made (size, position offsets, index and
// count); when the chain ends in separate drawings, the frame they were drawn into (of the
// frame size, 1920 x 1080 unless given) is written instead of the picture.
// With sound files (interleaved stereo 32-bit float, native byte order) the chain's sound
// filters run in blocks of one video frame and the mix, with the section's gains applied,
// is written; prints the sample count. --data names the data folder (its Script folder's
// scripts register; the lines scripts log go to stderr). A test tool built with the tests.
#include <QApplication>
#include <QImage>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <charconv>
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "FilterHarness.h"
#include "system/Text.h"

namespace {

struct Options {
    std::string input, output, chain, data;
    int32_t frame = 0;
    int32_t length = 100;
    int32_t rate = 30;
    int32_t scale = 1;
    int32_t audioRate = 48000;
    int32_t frameWidth = 1920;
    int32_t frameHeight = 1080;
};

[[noreturn]] void fail(const std::string& text)
{
    throw std::runtime_error(text);
}

int32_t parseInt(const std::string& text, const char* option)
{
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        fail(std::string(option) + " needs a whole number, not \"" + text + "\"");
    return value;
}

Options parse(int argc, char** argv)
{
    Options o;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto next = [&](const char* option) {
            if (i + 1 >= argc)
                fail(std::string(option) + " needs a value");
            return std::string(argv[++i]);
        };
        if (arg == "--frame")
            o.frame = parseInt(next("--frame"), "--frame");
        else if (arg == "--data")
            o.data = next("--data");
        else if (arg == "--length")
            o.length = parseInt(next("--length"), "--length");
        else if (arg == "--audio-rate") {
            o.audioRate = parseInt(next("--audio-rate"), "--audio-rate");
            if (o.audioRate <= 0)
                fail("--audio-rate needs a positive number");
        } else if (arg == "--frame-size") {
            const std::string value = next("--frame-size");
            const size_t x = value.find('x');
            if (x == std::string::npos)
                fail("--frame-size needs WxH, not \"" + value + "\"");
            o.frameWidth = parseInt(value.substr(0, x), "--frame-size");
            o.frameHeight = parseInt(value.substr(x + 1), "--frame-size");
            if (o.frameWidth <= 0 || o.frameHeight <= 0 || o.frameWidth > 16384 || o.frameHeight > 16384)
                fail("--frame-size needs sides of 1 to 16384");
        } else if (arg == "--rate") {
            const std::string value = next("--rate");
            const size_t slash = value.find('/');
            if (slash == std::string::npos)
                fail("--rate needs R/S, not \"" + value + "\"");
            o.rate = parseInt(value.substr(0, slash), "--rate");
            o.scale = parseInt(value.substr(slash + 1), "--rate");
            if (o.rate <= 0 || o.scale <= 0)
                fail("--rate needs positive numbers");
        } else if (arg.starts_with("--"))
            fail("unknown option " + arg);
        else
            positional.push_back(arg);
    }
    if (positional.size() != 3)
        fail("usage: tarvok2-filter IN.png OUT.png|OUT.rgba16f CHAIN.ini [--frame N] [--length N] [--rate R/S] "
             "[--frame-size WxH] [--data FOLDER]\n       tarvok2-filter IN.f32 OUT.f32 CHAIN.ini [--audio-rate 48000] "
             "[--length N] [--rate R/S] [--data FOLDER]");
    if (o.length < 1)
        fail("--length must be at least 1");
    o.input = positional[0];
    o.output = positional[1];
    o.chain = positional[2];
    return o;
}

FilterHarness::Picture readPng(const std::string& path)
{
    QImage image;
    if (!image.load(QString::fromStdString(path)))
        fail("cannot read the picture " + path);
    image = image.convertToFormat(QImage::Format_RGBA64);
    FilterHarness::Picture picture(uint32_t(image.width()), uint32_t(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const uint16_t*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const float a = row[x * 4 + 3] / 65535.0f;
            auto& p = picture.at(uint32_t(x), uint32_t(y));
            for (int c = 0; c < 3; ++c)
                p[c] = row[x * 4 + c] / 65535.0f * a;
            p[3] = a;
        }
    }
    return picture;
}

void writeOutput(const std::string& path, const FilterHarness::Picture& picture)
{
    if (path.ends_with(".rgba16f")) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (const auto& p : picture.pixels)
            for (float c : p) {
                const uint16_t h = std::bit_cast<uint16_t>(static_cast<_Float16>(c));
                out.write(reinterpret_cast<const char*>(&h), 2);
            }
        if (!out)
            fail("cannot write " + path);
        return;
    }
    QImage image(int(picture.width), int(picture.height), QImage::Format_RGBA64);
    for (uint32_t y = 0; y < picture.height; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(image.scanLine(int(y)));
        for (uint32_t x = 0; x < picture.width; ++x) {
            const auto& p = picture.at(x, y);
            const float a = std::clamp(p[3], 0.0f, 1.0f);
            for (int c = 0; c < 3; ++c) {
                const float straight = a > 0.0f ? std::clamp(p[c] / a, 0.0f, 1.0f) : 0.0f;
                row[x * 4 + c] = uint16_t(straight * 65535.0f + 0.5f);
            }
            row[x * 4 + 3] = uint16_t(a * 65535.0f + 0.5f);
        }
    }
    if (!image.save(QString::fromStdString(path), "PNG"))
        fail("cannot write " + path);
}

std::vector<float> readSamples(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        fail("cannot read the sound " + path);
    const std::streamoff bytes = in.tellg();
    if (bytes % 8 != 0)
        fail("the sound " + path + " is not whole stereo 32-bit float samples");
    std::vector<float> samples(size_t(bytes / 4));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(samples.data()), bytes))
        fail("cannot read the sound " + path);
    return samples;
}

void writeSamples(const std::string& path, const std::vector<float>& samples)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * sizeof(float)));
    if (!out)
        fail("cannot write " + path);
}

std::string readChain(const std::string& path)
{
    std::ifstream chainStream(path, std::ios::binary);
    if (!chainStream)
        fail("cannot read the chain " + path);
    return std::string((std::istreambuf_iterator<char>(chainStream)), std::istreambuf_iterator<char>());
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // A command-line tool: message boxes (the device's warnings) take their default answer.
    setenv("TARVOK2_AUTOMATION", "1", 0);
    QApplication application(argc, argv);
    try {
        const Options options = parse(argc, argv);
        const bool sound = options.input.ends_with(".f32");
        if (sound != options.output.ends_with(".f32"))
            fail("sound goes from a .f32 file to a .f32 file");
        const std::vector<float> samples = sound ? readSamples(options.input) : std::vector<float>();
        const FilterHarness::Picture input = sound ? FilterHarness::Picture() : readPng(options.input);
        FilterHarness::Services services(options.data);
        System::IniFile chainFile;
        chainFile.loadMemory(readChain(options.chain));
        FilterHarness::Chain chain;
        chain.setFrame(options.frame);
        chain.setLength(options.length);
        chain.setRate(options.rate, options.scale);
        chain.setFrameSize(options.frameWidth, options.frameHeight);
        chain.addAll(chainFile);
        if (sound) {
            const std::vector<float> mixed = chain.runAudio(samples, options.audioRate);
            writeSamples(options.output, mixed);
            std::printf("samples=%zu\n", mixed.size() / 2);
            return 0;
        }
        const FilterHarness::Result result = chain.run(input);
        if (result.picture)
            writeOutput(options.output, result.image);
        else if (!result.drawings.empty())
            writeOutput(options.output, result.frame);
        const auto& p = result.placement;
        std::printf("size=%ux%u cx=%g cy=%g x=%g y=%g alpha=%g picture=%d\n", result.image.width, result.image.height,
            double(p.centreX), double(p.centreY), double(p.x), double(p.y), double(p.opacity), result.picture ? 1 : 0);
        for (const auto& d : result.drawings)
            std::printf("drawing size=%ux%u x=%g y=%g index=%d count=%d\n", d.width, d.height, double(d.x), double(d.y),
                d.index, d.count);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarvok2-filter: %s\n", e.what());
        return 1;
    }
}
