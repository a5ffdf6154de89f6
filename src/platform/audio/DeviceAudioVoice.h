#pragma once
// The voice on the default output device: a Qt audio sink in pull mode reads from a small
// device object that takes its frames from the voice's queue. The sink lives on the
// thread that made it (the main thread) and pulls there.
#include <QAudioDevice>
#include <QIODevice>
#include <memory>

#include "platform/audio/AudioVoice.h"

class QAudioSink;

namespace Platform {

class DeviceAudioVoice final : public AudioVoice {
public:
    // Throws std::runtime_error with the reason when the device cannot play the format.
    DeviceAudioVoice(const QAudioDevice& device, uint32_t sampleRate);
    ~DeviceAudioVoice() override;

    void start() override;
    void stop() override;
    void setSampleRate(uint32_t sampleRate) override;
    bool isNull() const override { return false; }
    // Drops what the sink still holds as well as the queue.
    void flush() override;

private:
    class Reader final : public QIODevice {
    public:
        explicit Reader(DeviceAudioVoice& voice) : voice(voice) {}
        bool isSequential() const override { return true; }
        qint64 bytesAvailable() const override;
    protected:
        qint64 readData(char* data, qint64 maxSize) override;
        qint64 writeData(const char*, qint64) override { return -1; }
    private:
        DeviceAudioVoice& voice;
    };

    void makeSink();

    QAudioDevice device;
    Reader reader;
    std::unique_ptr<QAudioSink> sink;
    bool active = false;
};

} // namespace Platform
