/*
 * Plays the queue through a QAudioSink. openDevice() turns each obstacle, including an exception
 * from the constructor, into a null result with a reason. Once started, the sink asks Reader for
 * bytes and Reader passes the request on to pull(). The active flag records whether playback is
 * wanted, apart from the sink's own state, so that flush() and setSampleRate() know whether to
 * start the sink again.
 */
#include "platform/audio/DeviceAudioVoice.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QMediaDevices>
#include <atomic>
#include <stdexcept>

namespace Platform {
namespace {

std::atomic<bool> devicesDisabled{false};

QAudioFormat floatStereo(uint32_t sampleRate)
{
    QAudioFormat format;
    format.setSampleRate(int(sampleRate));
    format.setChannelCount(int(AudioVoice::kChannels));
    format.setSampleFormat(QAudioFormat::Float);
    return format;
}

} // namespace

void AudioVoice::setDevicesDisabled(bool disabled) { devicesDisabled = disabled; }

std::unique_ptr<AudioVoice> AudioVoice::openDevice(uint32_t sampleRate, std::string& failure)
{
    if (devicesDisabled) {
        failure = "audio devices are disabled";
        return nullptr;
    }
    if (!QCoreApplication::instance()) {
        failure = "no application object";
        return nullptr;
    }
    QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        failure = "no audio output device";
        return nullptr;
    }
    try {
        return std::make_unique<DeviceAudioVoice>(device, sampleRate);
    } catch (const std::exception& e) {
        failure = e.what();
        return nullptr;
    }
}

qint64 DeviceAudioVoice::Reader::bytesAvailable() const
{
    // Signals that there is something to read, not how much: with one block queued or ten, the
    // queue adds a single frame of 8 bytes.
    return QIODevice::bytesAvailable() + qint64(voice.buffersQueued() ? kFrameBytes : 0);
}

qint64 DeviceAudioVoice::Reader::readData(char* data, qint64 maxSize)
{
    // An empty queue returns nothing: the sink goes idle and asks again, instead of
    // filling its buffer with silence that would delay the next block.
    size_t frames = size_t(maxSize) / kFrameBytes;
    return qint64(voice.pull(reinterpret_cast<float*>(data), frames) * kFrameBytes);
}

DeviceAudioVoice::DeviceAudioVoice(const QAudioDevice& device, uint32_t sampleRate)
    : AudioVoice(sampleRate), device(device), reader(*this)
{
    // The reader has to be open before a sink can be started on it.
    reader.open(QIODevice::ReadOnly);
    makeSink();
}

DeviceAudioVoice::~DeviceAudioVoice()
{
    // The sink goes before the reader closes, so it cannot pull from a closed device.
    if (sink)
        sink->stop();
    sink.reset();
    reader.close();
}

void DeviceAudioVoice::makeSink()
{
    QAudioFormat format = floatStereo(rate);
    if (!device.isFormatSupported(format))
        throw std::runtime_error("the audio device cannot play 32-bit float stereo at this rate");
    if (sink)
        sink->stop();
    sink = std::make_unique<QAudioSink>(device, format);
    // About 100 ms in the device keeps the preview close to the picture.
    sink->setBufferSize(qsizetype(rate) * kFrameBytes / 10);
    if (sink->error() != QAudio::NoError)
        throw std::runtime_error("the audio device could not be opened");
}

void DeviceAudioVoice::start()
{
    if (active)
        return;
    active = true;
    // A sink suspended by stop() keeps its buffered sound and continues from there. In another
    // state, as when newly made or reset by flush(), it has to be started on the reader.
    if (sink->state() == QAudio::SuspendedState)
        sink->resume();
    else
        sink->start(&reader);
}

void DeviceAudioVoice::stop()
{
    if (!active)
        return;
    active = false;
    sink->suspend();
}

void DeviceAudioVoice::flush()
{
    // The queue is emptied before the restart, or the sink would fetch the old blocks again.
    // reset() also stops the sink, which is why an active voice starts it anew.
    AudioVoice::flush();
    sink->reset();
    if (active)
        sink->start(&reader);
}

void DeviceAudioVoice::setSampleRate(uint32_t sampleRate)
{
    if (sampleRate == rate)
        return;
    // makeSink() reads rate, so the new value is stored first. A sink's format is fixed when it is
    // made, hence the replacement.
    rate = sampleRate;
    makeSink();
    if (active)
        sink->start(&reader);
}

} // namespace Platform
