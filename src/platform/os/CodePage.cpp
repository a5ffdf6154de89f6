#include "platform/os/CodePage.h"

#include <cerrno>
#include <iconv.h>

namespace Platform {
namespace {

// iconv descriptors keep shift state, so each thread keeps its own pair.
class Converter {
public:
    Converter(const char* to, const char* from) : handle(iconv_open(to, from)) {}
    ~Converter()
    {
        if (valid())
            iconv_close(handle);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return handle != reinterpret_cast<iconv_t>(-1); }

    // Converts input, calling onInvalid (which must append a replacement and return how
    // many input bytes to skip) where the input cannot be converted.
    template <class OnInvalid>
    std::string run(std::string_view input, OnInvalid onInvalid)
    {
        std::string out;
        if (!valid() || input.empty())
            return out;
        iconv(handle, nullptr, nullptr, nullptr, nullptr);
        out.reserve(input.size() * 3 / 2 + 4);
        char* in = const_cast<char*>(input.data());
        size_t inLeft = input.size();
        char buffer[1024];
        while (inLeft > 0) {
            char* dst = buffer;
            size_t dstLeft = sizeof(buffer);
            size_t r = iconv(handle, &in, &inLeft, &dst, &dstLeft);
            int error = errno;
            out.append(buffer, dst - buffer);
            if (r != static_cast<size_t>(-1))
                break;
            if (error == E2BIG)
                continue;
            // EILSEQ or EINVAL (a sequence cut by the end of the input): replace and go on.
            size_t skip = onInvalid(out, std::string_view(in, inLeft), error);
            if (skip > inLeft)
                skip = inLeft;
            in += skip;
            inLeft -= skip;
            iconv(handle, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    iconv_t handle;
};

size_t utf8SequenceLength(unsigned char lead)
{
    if (lead < 0xC2)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    if (lead < 0xF5)
        return 4;
    return 1;
}

} // namespace

std::string cp932ToUtf8(std::string_view cp932)
{
    thread_local Converter converter("UTF-8", "CP932");
    return converter.run(cp932, [](std::string& out, std::string_view, int) {
        out += "\xEF\xBF\xBD";
        return size_t(1);
    });
}

std::string utf8ToCp932(std::string_view utf8)
{
    thread_local Converter converter("CP932", "UTF-8");
    return converter.run(utf8, [](std::string& out, std::string_view rest, int error) {
        out += '?';
        // A valid character the code page lacks is skipped whole; a broken sequence one
        // byte at a time.
        size_t length = utf8SequenceLength(static_cast<unsigned char>(rest[0]));
        if (error == EINVAL || length > rest.size())
            return rest.size();
        for (size_t i = 1; i < length; ++i)
            if ((static_cast<unsigned char>(rest[i]) & 0xC0) != 0x80)
                return size_t(1);
        return length;
    });
}

} // namespace Platform
