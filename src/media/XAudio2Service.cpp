#include "media/XAudio2Service.h"

#include <algorithm>
#include <string>

#include "platform/audio/AudioVoice.h"
#include "system/Log.h"

namespace Media {

XAudio2Service::XAudio2Service() = default;

XAudio2Service::~XAudio2Service()
{
    try {
        releasePlayer();
    } catch (...) {
        // Shutdown goes on; the voice is gone either way.
    }
}

void XAudio2Service::setDeviceDisabled(bool disabled) { Platform::AudioVoice::setDevicesDisabled(disabled); }

void XAudio2Service::initialize()
{
    std::string failure;
    voice = Platform::AudioVoice::openDevice(sampleRate, failure);
    if (voice)
        return;
    System::Log::warn("Media::XAudio2Service::createPlayer", "audio player initialize failed.");
    System::Log::verbose("Media::XAudio2Service::initialize", "%s", failure.c_str());
    voice = Platform::AudioVoice::openNull(sampleRate);
}

void XAudio2Service::createPlayer(uint32_t rate)
{
    if (voice && !voice->isNull()) {
        if (rate == sampleRate)
            return;
        try {
            voice->setSampleRate(rate);
            sampleRate = rate;
            return;
        } catch (const std::exception&) {
            // The device refused the new rate: start over, at worst without sound.
            releasePlayer();
        }
    } else if (voice) {
        // The null voice only stands in for a device that could not be had: each new start
        // asks for the device again (it may have appeared since, or take this rate).
        releasePlayer();
    }
    sampleRate = rate;
    initialize();
    voice->setBufferEndCallback(bufferEnd);
}

void XAudio2Service::play()
{
    if (!voice || playing)
        return;
    playing = true;
    System::Log::info("Media::XAudio2Service::play", "start audio player");
    voice->start();
}

void XAudio2Service::stop()
{
    if (!voice || !playing)
        return;
    playing = false;
    System::Log::info("Media::XAudio2Service::stop", "stop audio player");
    voice->stop();
}

void XAudio2Service::setVolume(int32_t volume)
{
    if (voice)
        voice->setVolume(float(std::clamp(volume, 0, 100)) / 100.0f);
}

void XAudio2Service::submitBuffer(std::unique_ptr<System::AlignedBuffer> block)
{
    reclaim();
    if (!block || !voice)
        return;
    const System::AlignedBuffer& submitted = *block;
    queuedBytes += uint32_t(submitted.size());
    queue.push_back(std::move(block));
    voice->submit(submitted.data(), submitted.size());
}

void XAudio2Service::reclaim()
{
    // The voice plays in submission order, so the blocks it no longer counts are the
    // oldest ones.
    const size_t stillQueued = getVoiceQueued();
    while (queue.size() > stillQueued) {
        queuedBytes -= uint32_t(queue.front()->size());
        queue.pop_front();
    }
}

void XAudio2Service::clearBuffer()
{
    if (voice)
        voice->flush();
    queue.clear();
    queuedBytes = 0;
}

void XAudio2Service::releasePlayer()
{
    stop();
    clearBuffer();
    voice.reset();
    playing = false;
}

void XAudio2Service::setBufferEndCallback(std::function<void()> callback)
{
    bufferEnd = std::move(callback);
    if (voice)
        voice->setBufferEndCallback(bufferEnd);
}

bool XAudio2Service::isSilent() const { return !voice || voice->isNull(); }

uint32_t XAudio2Service::getVoiceQueued() const { return voice ? voice->buffersQueued() : 0; }

uint64_t XAudio2Service::getFramesPlayed() const { return voice ? voice->framesPlayed() : 0; }

void XAudio2Service::takeLevels(float& left, float& right)
{
    Platform::AudioVoice::Levels levels;
    if (voice)
        levels = voice->takeLevels();
    left = levels.peak[0];
    right = levels.peak[1];
}

} // namespace Media
