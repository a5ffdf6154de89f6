/*
 * Checks the text that the Exception factories put into what() and the line each of them sends to
 * the log. A LogCapture is set up first, so the line logged while an exception is built can be
 * compared with the exception's own text. Both carry the same parts in different layouts: what()
 * stacks [Note], [Place] and [Plugin] sections with blank lines between them, while the log puts
 * everything on one line with the note in brackets. The last test reaches the same texts through
 * the guard functions, which turn a fault inside a callable into an exception.
 */
#include "LogCapture.h"

#include "system/Exception.h"
#include "system/Text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

using namespace System;

// Copies the text out, so it stays valid after the temporary exception bound to the reference has
// gone.
std::string textOf(const std::runtime_error& e)
{
    return e.what();
}

TEST(Exception, MakeWithAndWithoutNote)
{
    LogCapture capture;
    EXPECT_EQ(textOf(Exception::make("Effect::EffectItemNumber::clampValueIndex", "item value index out of range.")),
        "item value index out of range.\n\n[Place]\nEffect::EffectItemNumber::clampValueIndex()");
    EXPECT_EQ(textOf(Exception::make("Edit::EditService::loadProject", "failed to read.", "a.tvp2")),
        "failed to read.\n\n[Note]\na.tvp2\n\n[Place]\nEdit::EditService::loadProject()");

    ASSERT_EQ(capture.lines.size(), 2u);
    for (const auto& line : capture.lines) {
        // Compares addresses: the captured line must point at the Log::ERROR object itself, not at
        // an equal type.
        EXPECT_EQ(line.type, &Log::ERROR);
        EXPECT_EQ(line.source, "Exception");
    }
    EXPECT_EQ(capture.lines[0].text,
        "item value index out of range. in Effect::EffectItemNumber::clampValueIndex()");
    EXPECT_EQ(capture.lines[1].text, "failed to read. in Edit::EditService::loadProject() [a.tvp2]");
}

TEST(Exception, MakeFormatCutsTheNoteAndKeepsThePlace)
{
    LogCapture capture;
    EXPECT_EQ(textOf(Exception::makeFormat("A::b", "bad value.", "%s=%d", "\xE3\x81\x82", 3)),
        "bad value.\n\n[Note]\n\xE3\x81\x82=3\n\n[Place]\nA::b()");
    EXPECT_EQ(capture.lines.back().text, "bad value. in A::b() [\xE3\x81\x82=3]");

    std::string longNote;
    for (int i = 0; i < 700; ++i)
        longNote += "\xE3\x81\x82";
    // The note is 700 characters of three bytes, 2100 in all, and cannot fit. The start up to the
    // note takes 19 bytes and the place 16, which leaves 988 of 1023: 329 whole characters, so
    // 1022 bytes is the longest valid result.
    std::string text = textOf(Exception::makeFormat("A::b", "bad value.", "%s", longNote.c_str()));
    EXPECT_LE(text.size(), 1023u);
    // The lower bound catches a cut that throws away far more of the note than the limit asks for.
    EXPECT_GT(text.size(), 1015u);
    EXPECT_TRUE(isValidUtf8(text));
    EXPECT_TRUE(text.starts_with("bad value.\n\n[Note]\n\xE3\x81\x82"));
    EXPECT_TRUE(text.ends_with("\n\n[Place]\nA::b()"));
    EXPECT_LE(capture.lines.back().text.size(), 1023u);
    EXPECT_TRUE(isValidUtf8(capture.lines.back().text));
}

TEST(Exception, LongTextsAreCut)
{
    LogCapture capture;
    std::string message(3000, 'm');
    std::string text = textOf(Exception::make("A::b", message.c_str(), message.c_str()));
    // Here the message alone passes the limit, so the result is its first 1023 bytes and neither
    // the note nor the place appears.
    EXPECT_EQ(text, std::string(1023, 'm'));
    EXPECT_EQ(capture.lines.back().text.size(), 1023u);
}

TEST(Exception, LastErrorOfAMissingFile)
{
    LogCapture capture;
    // This failure leaves ENOENT in errno, which makeLastError reads when it gets no error number.
    // Another system call between the two could change it.
    ASSERT_EQ(::open("/nonexistent-folder-of-tests/missing.txt", O_RDONLY), -1);
    std::string text = textOf(Exception::makeLastError("open", "System::File::open"));
    EXPECT_EQ(text,
        "open() failed.\n\n[Note]\nNo such file or directory\n\n[Place]\nSystem::File::open()");
    EXPECT_EQ(capture.lines.back().text,
        "open() failed in System::File::open() [No such file or directory] (HRESULT: 0x80070002)");
    EXPECT_EQ(textOf(Exception::makeLastError("open", "A::b", EACCES)),
        "open() failed.\n\n[Note]\nPermission denied\n\n[Place]\nA::b()");
    // The box says it in words; the code stays in the log.
    EXPECT_EQ(textOf(Exception::makeLastError("write", "A::b", ENOSPC)),
        "write() failed.\n\n[Note]\nNo space left on device\n\n[Place]\nA::b()");
    // ENOSPC is 28 on Linux, 0x1C, which gives 0x8007001C.
    EXPECT_EQ(capture.lines.back().text, "write() failed in A::b() [No space left on device] (HRESULT: 0x8007001C)");
}

TEST(Exception, Win32ErrorAndHResult)
{
    LogCapture capture;
    // Zero counts as success and still yields an exception with a place.
    EXPECT_EQ(textOf(Exception::makeWin32Error("A::b", 0)), "Success\n\n[Place]\nA::b()");
    EXPECT_EQ(capture.lines.back().text, "Success in A::b()");
    EXPECT_EQ(textOf(Exception::makeWin32Error("A::b", ENOENT)), "No such file or directory\n\n[Place]\nA::b()");
    // The program's own result codes are not the system's error numbers: 0x80070057 is an
    // invalid argument, not errno 87.
    const std::pair<int32_t, const char*> results[] = {{int32_t(0x80004005), "Unspecified error"},
        {int32_t(0x80070057), "The parameter is incorrect"}, {int32_t(0x80001234), "error 0x80001234"}};
    // The last code has no words of its own, so its hex value becomes the note.
    for (const auto& [code, words] : results)
        EXPECT_EQ(textOf(Exception::makeHResult("vkCreateDevice", "Media::Device::create", code)),
            std::string("vkCreateDevice() failed.\n\n[Note]\n") + words + "\n\n[Place]\nMedia::Device::create()");
    EXPECT_EQ(capture.lines.back().text,
        "vkCreateDevice() failed in Media::Device::create() [error 0x80001234] (HRESULT: 0x80001234)");

    // Zero and negative values pass through unchanged. A positive number keeps its low 16 bits
    // under 0x80070000, so 0x12345 loses its leading 1 and becomes 0x80072345.
    const std::pair<int, int32_t> codes[] = {
        {0, 0}, {-5, -5}, {2, int32_t(0x80070002)}, {0x12345, int32_t(0x80072345)}};
    for (const auto& [error, hresult] : codes)
        EXPECT_EQ(Exception::toHResult(error), hresult) << error;
}

TEST(Exception, StructuredFaultTexts)
{
    LogCapture capture;
    // Code 11 is printed with eight hex digits and the address with sixteen, whatever their
    // values.
    Exception::FaultRecord fault{reinterpret_cast<const void*>(uintptr_t(0x1234ABCD)), 11, "libcodec.so"};
    EXPECT_EQ(textOf(Exception::makeStructured("decode", "Media::AudioDecompressor::decode", fault)),
        "decode() structured exception\n\n[Note]\nCode: 0x0000000B\nAddress 0x000000001234ABCD\n"
        "Module: libcodec.so\n\n[Place]\nMedia::AudioDecompressor::decode()");
    EXPECT_EQ(capture.lines.back().text,
        "decode() structured exception in Media::AudioDecompressor::decode() "
        "[Code: 0x0000000B Address: 0x000000001234ABCD Module: libcodec.so]");

    // The UTF-16 plugin name comes out as UTF-8, in a section after the place; in the log it joins
    // the bracketed details instead.
    EXPECT_EQ(textOf(Exception::makeStructuredPlugin("func_proc", "Plugin::Filter::proc", fault, u"\u3042.tvf2")),
        "func_proc() structured exception\n\n[Note]\nCode: 0x0000000B\nAddress 0x000000001234ABCD\n"
        "Module: libcodec.so\n\n[Place]\nPlugin::Filter::proc()\n\n[Plugin]\n\xE3\x81\x82.tvf2");
    EXPECT_EQ(capture.lines.back().text,
        "func_proc() structured exception in Plugin::Filter::proc() "
        "[Code: 0x0000000B Address: 0x000000001234ABCD Module: libcodec.so Plugin: \xE3\x81\x82.tvf2]");
}

TEST(Exception, GuardCallTurnsAFaultIntoTheStructuredException)
{
    LogCapture capture;
    int ran = 0;
    // A callable without a fault runs exactly once and logs nothing, so both lines counted at the
    // end come from the faults.
    Exception::guardCall("quiet", "A::b", [&] { ++ran; });
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(capture.lines.empty());

    try {
        Exception::guardCall("crash", "A::b", [] {
            // The outer volatile hides the null value from the optimizer and the inner one keeps
            // the store; without them the compiler could drop or replace the faulting write.
            volatile int* volatile nowhere = nullptr;
            *nowhere = 1;
        });
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        std::string text = e.what();
        // The check ends at "0x", so the digits of the address are left open.
        EXPECT_TRUE(text.starts_with("crash() structured exception\n\n[Note]\nCode: 0x0000000B\nAddress 0x"))
            << text;
        // The fault happens in this program's own code, so the module is the test executable;
        // renaming that executable breaks this line.
        EXPECT_TRUE(text.ends_with("\nModule: system_tests\n\n[Place]\nA::b()")) << text;
    }
    EXPECT_THROW(Exception::guardPluginCall("crash", "A::b", u"p.tvf2", [] { std::raise(SIGFPE); }),
        std::runtime_error);
    EXPECT_EQ(capture.lines.size(), 2u);
}

} // namespace
