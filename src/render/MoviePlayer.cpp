/*
 * Plays a scene in real time against one clock that counts scene seconds. Each tick asks the host
 * for frames and sound blocks ahead of the clock, shows the pictures that are due, and feeds
 * finished sound to the voice. Completions fill the two queues, each under its own mutex, and
 * carry the round they were asked in; moving a round on makes its late deliveries void. Queues
 * keep the order of arrival and are not sorted, so the host has to deliver in the order asked.
 */
#include "render/MoviePlayer.h"

#include <algorithm>
#include <cmath>
#include <climits>

#include "media/AudioBuffer.h"
#include "media/FrameImage.h"
#include "render/RenderSeams.h"
#include "system/EventService.h"
#include "system/Log.h"

namespace Render {

namespace {

// Read-ahead before the first frame: a third of a second, or long enough that only the
// filled read-ahead (a rebase) ends it.
constexpr double kPreRoll = 0.333;
constexpr double kWaitPreRoll = 600.0;
constexpr double kStopAfterEnd = 0.05;
constexpr double kSpinAhead = 0.016;
constexpr double kUnderrunLead = 1.0;
constexpr int32_t kRequestsPerTick = 4;
constexpr int32_t kShowsPerTick = 4;
constexpr size_t kVoiceBlockLimit = 64;
constexpr uint64_t kVoiceByteLimit = 3840000;

// To the nearest 32-bit integer, halves away from zero.
int32_t roundToInt(double value)
{
    // Clamped before the cast, as converting a double outside the int32_t range is undefined.
    return int32_t(std::clamp(std::round(value), double(INT32_MIN), double(INT32_MAX)));
}

} // namespace

MoviePlayer::MoviePlayer(PlayerHost& host) : host(host), events(Event::EventService::get())
{
    config.load(System::Config::userDocument());
    configSaver = std::make_unique<System::Config::SectionSaver>(config, System::Config::userDocument());
    // At least 1, because clockTime divides by it.
    clockFrequency = std::max<int64_t>(host.frequency(), 1);
    levels.setEnabled(visibleLevelMeter != 0);
    if (events) {
        // Any finished edit ends playback; the cursor stays on the frame shown last.
        events->addListener<Event::kSceneChanged>(this, [this](int) { stop(false); });
        events->addListener<Event::kObjectsChanged>(this, [this](const Event::ObjectRef&) { stop(false); });
    }
}

MoviePlayer::~MoviePlayer()
{
    // An exception leaving a destructor would end the program, so it is logged here.
    try {
        stop(false);
        // Completions still on their way would reach a player that is gone.
        host.waitForRenders();
    } catch (const std::exception& e) {
        System::Log::error("Render::MoviePlayer::~MoviePlayer", "%s", e.what());
    }
    // The listeners capture this player and must be gone before its members are.
    if (events)
        events->removeListeners(this);
    configSaver.reset();
}

double MoviePlayer::clockTime() const
{
    return double(host.counter() - clockBase.load()) / double(clockFrequency);
}

// Sets the counter value that stands for scene time zero. With 1000 counts a second and the
// counter at 5000, setClock(-0.333) puts the base at 5333: clockTime gives -0.333 now and reaches
// 0 after 333 counts.
void MoviePlayer::setClock(double time)
{
    clockBase = host.counter() - int64_t(double(clockFrequency) * time);
}

// Takes 64 bits so that display can ask for the frame after the last 32-bit one without overflow.
// Frame 45 at 30000/1001 starts at 1.5015 seconds.
double MoviePlayer::frameTime(int64_t frame) const
{
    return double(frame) * double(scale) / double(rate);
}

// The nearest frame, not the one on display: at 30/1 a time of 1.02 gives 30.6 and so frame 31,
// which is not due yet.
int32_t MoviePlayer::frameAt(double time) const
{
    return roundToInt(time * double(rate) / double(scale));
}

bool MoviePlayer::isPlaying() const
{
    return running.load();
}

void MoviePlayer::play(bool waitForBuffers)
{
    Edit::SceneRef current = host.currentScene();
    if (!current || current->playing)
        return;
    // Both numbers are divisors in frameTime and frameAt.
    if (current->videoRate <= 0 || current->videoScale <= 0) {
        System::Log::warn("Render::MoviePlayer::play", "invalid frame rate (%d/%d).", current->videoRate,
            current->videoScale);
        return;
    }
    scene = current;
    rate = scene->videoRate;
    scale = scene->videoScale;
    startFrame = scene->cursorFrame;
    endFrame = scene->lastFrame;
    nextVideoFrame = nextAudioFrame = startFrame;
    audioStartTime = frameTime(startFrame);
    endTime = frameTime(endFrame);
    const double buffer = double(std::max(bufferTime, 0)) / 1000.0;
    // Windows are counted in frames. At 30/1 a bufferTime of 500 gives 15 pictures, while sound
    // gets at least a full second, 30 blocks. Neither goes below 2.
    videoWindow = std::max(2, roundToInt(double(rate) * buffer / double(scale)));
    audioWindow = std::max(2, roundToInt(double(rate) * std::max(buffer, 1.0) / double(scale)));
    host.preparePictures(videoWindow);
    levels.setEnabled(visibleLevelMeter != 0);
    levels.reset(rate, scale);
    host.prepareVoice(uint32_t(std::max(scene->audioRate, 0)), volume);
    voiceStarted = false;
    shown = underruns = 0;
    playStartFrame = startFrame;
    // One before the start, so that showing the start frame first counts nothing as dropped.
    reachedFrame = startFrame - 1;
    firstDropped = lastDropped = -1;
    playStartCounter = host.counter();
    setClock(audioStartTime - (waitForBuffers ? kWaitPreRoll : kPreRoll));
    Seams::beginRender();
    host.setPlaybackFrame(0);
    // A tick that came before running is set would return at once; running turns true only when
    // the state above is complete.
    host.armTimer(kTickMs, [this] { tick(); });
    scene->playFrame = startFrame;
    scene->playing = true;
    running = true;
    if (events)
        events->list<Event::kPlaybackChanged>().fire(true);
    host.showPlayingCursor(true);
}

void MoviePlayer::stop(bool returnToStart)
{
    if (!isPlaying())
        return;
    // Cleared before the teardown, so that completions arriving meanwhile turn back at their first
    // check.
    scene->playing = false;
    running = false;
    host.disarmTimer();
    host.stopVoice();
    // The renders still running are not waited for: with the rounds moved on, nothing they
    // deliver can reach the queues emptied here.
    host.dropVideo();
    host.dropAudio();
    {
        std::lock_guard lock(frameMutex);
        // Moved on under the lock that guards the queue: a completion either queued its picture
        // earlier, and it is cleared here, or finds the new round and gives the picture back.
        ++videoRound;
        for (auto& entry : frameQueue)
            putBack(std::move(entry.image));
        frameQueue.clear();
    }
    host.releasePictures();
    {
        std::lock_guard lock(audioMutex);
        ++audioRound;
        audioQueue.clear();
    }
    levels.clear();
    host.flushVoice();
    lastSeconds = double(host.counter() - playStartCounter) / double(clockFrequency);
    if (events)
        events->list<Event::kPlaybackChanged>().fire(false);
    host.setCurrentFrame(returnToStart ? scene->cursorFrame : scene->playFrame.load());
    host.showPlayingCursor(false);
}

// Requests go first, as they may also end the pre-roll, and display then works with the new clock.
// The voice is checked for running dry before it is fed.
void MoviePlayer::tick()
{
    if (!isPlaying())
        return;
    requestVideo();
    display();
    refillAudio();
    startAudio();
    feedAudio();
    // Asked again, since a step above may have ended playback.
    if (isPlaying() && clockTime() > endTime + kStopAfterEnd) {
        scene->playFrame = endFrame;
        // Counts the frames at the end that were never shown as dropped. If the last frame was
        // shown, this changes nothing.
        reach(endFrame, false);
        stop(false);
    }
}

// Called when no frame is left to ask for or the picture window is full. It only moves the clock
// forward. After an underrun audioStartTime lies ahead again, so the rest of that wait can be
// skipped in the same way.
void MoviePlayer::rebase()
{
    // Everything asked for is rendered: the pre-roll has done its work.
    if (clockTime() < audioStartTime && host.queuedVideo() == 0 && host.queuedAudio() == 0)
        setClock(audioStartTime);
}

void MoviePlayer::requestVideo()
{
    std::lock_guard lock(frameMutex);
    if (nextVideoFrame > endFrame) {
        rebase();
        return;
    }
    if (int64_t(frameQueue.size()) >= videoWindow)
        rebase();
    // Renders under way count as filled places: a window of 15 with 9 queued and 4 rendering
    // leaves 2. A negative result asks for nothing.
    const int64_t free = int64_t(videoWindow) - int64_t(frameQueue.size()) - int64_t(host.queuedVideo());
    for (int64_t i = 0; i < std::min<int64_t>(free, kRequestsPerTick); ++i) {
        // The round is fixed when the frame is asked for, so a delivery after a stop is recognised
        // as old.
        host.requestVideo(nextVideoFrame, [this, round = videoRound.load()](int32_t frame,
                                              const PlayerHost::FrameFill& fill) { onVideoFrame(round, frame, fill); });
        if (++nextVideoFrame > endFrame)
            break;
    }
}

void MoviePlayer::display()
{
    for (int round = 0; round < kShowsPerTick; ++round) {
        std::lock_guard lock(frameMutex);
        if (frameQueue.empty())
            return;
        FrameEntry& front = frameQueue.front();
        const int32_t f = front.frame;
        const double due = frameTime(f);
        double now = clockTime();
        // At 25/1 frame 10 is due at 0.40. At 0.39 it is waited for, at 0.42 shown late, and at
        // 0.45, past the start of frame 11, skipped if another is queued. A lone frame is shown
        // however late it is.
        if (due > now) {
            if (due > now + kSpinAhead)
                return; // a later tick shows it
            // No more than kSpinAhead is left to wait. The lock stays held, so arriving pictures
            // wait too.
            while (clockTime() < due)
                host.pause();
        } else if (now > frameTime(int64_t(f) + 1) && frameQueue.size() > 1) {
            // Its whole display interval has passed: the position moves on without it.
            scene->playFrame = f;
            reach(f, false);
            putBack(std::move(front.image));
            frameQueue.pop_front();
            continue;
        }
        scene->playFrame = f;
        reach(f, true);
        shownImage = front.image.get();
        ++shown;
        // Removes the entry even if a listener throws. It is destroyed before the lock, so the
        // queue and the spare pictures change under the mutex, and the picture stays valid while
        // listeners use shownImage.
        struct Pop {
            MoviePlayer& player;
            ~Pop()
            {
                player.shownImage = nullptr;
                player.putBack(std::move(player.frameQueue.front().image));
                player.frameQueue.pop_front();
            }
        } pop{*this};
        if (events)
            events->list<Event::kPreviewFrameReady>().fire(2, f);
    }
}

// Records the gap between the furthest frame so far and this one. After frame 9, showing 12 marks
// 10 to 11 as dropped; passing 12 without showing it marks 10 to 12.
void MoviePlayer::reach(int32_t frame, bool showing)
{
    const int32_t passed = showing ? frame - 1 : frame;
    if (passed > reachedFrame) {
        if (firstDropped < 0)
            firstDropped = reachedFrame + 1;
        lastDropped = passed;
    }
    reachedFrame = std::max(reachedFrame.load(), frame);
}

void MoviePlayer::onVideoFrame(int32_t frame, const PlayerHost::FrameFill& fill)
{
    onVideoFrame(videoRound.load(), frame, fill);
}

// Works in three steps: check the round and take a spare picture under the lock, fill it without
// the lock, then lock again to queue it. The round is checked each time because a stop can fall in
// between.
void MoviePlayer::onVideoFrame(uint32_t round, int32_t frame, const PlayerHost::FrameFill& fill)
{
    if (!isPlaying() || round != videoRound.load())
        return;
    std::shared_ptr<Media::FrameImage> image;
    {
        std::lock_guard lock(frameMutex);
        if (round != videoRound.load())
            return;
        const int32_t current = frameAt(clockTime());
        host.setPlaybackFrame(current);
        // With the clock at frame 20, frame 18 is refused and 19 still taken. An empty queue
        // accepts even a late one, so that a slow render still shows something.
        if (int64_t(frame) + 1 < current && !frameQueue.empty())
            return; // late: the frames queued before it are shown instead
        if (!spareImages.empty()) {
            image = std::move(spareImages.front());
            spareImages.pop_front();
        }
    }
    // The picture is copied outside the lock, so the main thread's tick never waits for it.
    if (!image)
        image = host.makeFrameImage();
    if (image && fill)
        fill(*image);
    std::lock_guard lock(frameMutex);
    if (round != videoRound.load()) {
        putBack(std::move(image));
        return;
    }
    // An entry without a picture is queued as well, so the position still moves over its frame.
    frameQueue.push_back({frame, std::move(image)});
}

// Call with frameMutex held, since spareImages is shared with the completions. The picture is
// cleared and kept for reuse.
void MoviePlayer::putBack(std::shared_ptr<Media::FrameImage> image)
{
    if (!image)
        return;
    image->clear();
    spareImages.push_back(std::move(image));
}

void MoviePlayer::refillAudio()
{
    // Only a voice that was started can run dry; during the pre-roll an empty one is normal.
    if (voiceStarted && (!host.hasVoice() || host.voiceBlocks() == 0) && audioRemains()) {
        // The voice ran dry: audio starts over one second ahead of the clock.
        host.stopVoice();
        host.flushVoice();
        host.dropAudio();
        voiceStarted = false;
        ++underruns;
        std::lock_guard lock(audioMutex);
        ++audioRound;
        audioQueue.clear();
        // With the clock at 4.0 and a rate of 30/1, sound resumes at 5.0 with block 150. Pictures
        // go on meanwhile, and the blocks in between are not asked for.
        const double resume = clockTime() + kUnderrunLead;
        audioStartTime = resume;
        nextAudioFrame = frameAt(resume);
        levels.clear();
    }
    std::lock_guard lock(audioMutex);
    if (nextAudioFrame > endFrame)
        return;
    const int64_t free = int64_t(audioWindow) - int64_t(audioQueue.size()) - int64_t(host.queuedAudio());
    for (int64_t i = 0; i < std::min<int64_t>(free, kRequestsPerTick); ++i) {
        host.requestAudio(nextAudioFrame, [this, round = audioRound.load()](int32_t frame,
                                              const Media::AudioBuffer& buffer) { onAudioBlock(round, frame, buffer); });
        if (++nextAudioFrame > endFrame)
            break;
    }
}

// Locks audioMutex itself, so refillAudio calls it before taking that lock.
bool MoviePlayer::audioRemains()
{
    // After the scene's last block the voice runs dry by design: that is the end of the
    // sound, not an underrun, and must not move the clock on.
    std::lock_guard lock(audioMutex);
    return nextAudioFrame <= endFrame || !audioQueue.empty() || host.queuedAudio() > 0;
}

// Blocks may already wait in the voice, as feedAudio does not need it started. Holding the start
// until audioStartTime is what lines sound up with the pictures.
void MoviePlayer::startAudio()
{
    if (voiceStarted || clockTime() < audioStartTime || !host.hasVoice())
        return;
    voiceStarted = true;
    host.startVoice();
}

void MoviePlayer::feedAudio()
{
    std::lock_guard lock(audioMutex);
    while (!audioQueue.empty() && host.hasVoice()) {
        // Finished blocks are taken back first, so that they do not count against the limits. The
        // limits are tested before a block is added, so the last one may go past the byte limit.
        host.reclaimVoice();
        if (host.voiceBlocks() >= kVoiceBlockLimit || host.voiceBytes() >= kVoiceByteLimit)
            return;
        host.submitVoice(std::move(audioQueue.front().samples));
        audioQueue.pop_front();
    }
}

void MoviePlayer::onAudioBlock(int32_t frame, const Media::AudioBuffer& buffer)
{
    onAudioBlock(audioRound.load(), frame, buffer);
}

void MoviePlayer::onAudioBlock(uint32_t round, int32_t frame, const Media::AudioBuffer& buffer)
{
    if (!isPlaying() || round != audioRound.load())
        return;
    {
        // Under the queue's lock, as the restart clears the levels under it: a block of a
        // round that has ended adds no level.
        std::lock_guard lock(audioMutex);
        if (round != audioRound.load())
            return;
        levels.update(frame, buffer);
    }
    const int32_t samples = std::max(buffer.getSamples(), 0);
    auto block = std::make_unique<System::AlignedBuffer>();
    // Always two interleaved floats per sample, whatever the source has: 1600 samples take 12800
    // bytes.
    block->allocMemory(size_t(samples) * 2 * sizeof(float));
    float* out = block->as<float>();
    if (samples > 0) {
        // A mono buffer answers channel 0 for both sides.
        const float* left = buffer.getChannel(0);
        const float* right = buffer.getChannel(buffer.getChannels() > 1 ? 1 : 0);
        for (int32_t i = 0; i < samples; ++i) {
            out[2 * i] = left[i];
            out[2 * i + 1] = right[i];
        }
    }
    std::lock_guard lock(audioMutex);
    // Checked once more, as the copy above ran without the lock and an underrun or stop may have
    // begun a new round.
    if (round == audioRound.load())
        audioQueue.push_back({frame, std::move(block)});
}

void MoviePlayer::setVolume(int32_t value)
{
    volume = std::clamp(value, 0, 100);
    host.setVolume(volume);
}

MoviePlayer::Statistics MoviePlayer::getStatistics() const
{
    Statistics s;
    s.shown = shown.load();
    // From frame 0 with 99 reached and 90 shown, 99 - 0 + 1 - 90 gives 10. Before the first frame
    // reachedFrame is one below the start, which gives 0.
    s.dropped = std::max(0, reachedFrame.load() - playStartFrame + 1 - s.shown);
    s.underruns = underruns.load();
    s.firstDropped = firstDropped.load();
    s.lastDropped = lastDropped.load();
    s.seconds = isPlaying() ? double(host.counter() - playStartCounter) / double(clockFrequency) : lastSeconds;
    return s;
}

} // namespace Render
