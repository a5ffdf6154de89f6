#pragma once
// The FFmpeg libraries (libavutil, libavcodec, libavformat, libswscale, libswresample and
// the hundred libraries they pull in) are opened when the program first calls into them,
// not by the program loader before main: mapping and relocating them was the largest part
// of the time before the first line of the program ran. Every FFmpeg function the program
// calls is defined in CodecLoading.cpp with the library's own declaration; the first call
// of any of them, from any thread, opens the libraries once (the others wait for it) and
// binds that function.

namespace Platform::Codec {

// Opens the libraries on a thread of their own, so that the first file read later finds
// them open; calls after the first change nothing. A program that ends first waits for the
// thread at its end.
void startLibraryLoading();

} // namespace Platform::Codec
