/*
 * Lists the effect kinds of this library as pointers to their static records. Each record carries
 * its own place number, which the registry uses for merging, and the list follows the same order:
 * MovieLoad with place 1 stands first, MovieOutput with place 13 thirteenth. A new kind needs its
 * include and its entry here.
 */
#include "effect/object/ObjectCatalogue.h"

#include "effect/object/MovieLoad.h"
#include "effect/object/ImageLoad.h"
#include "effect/object/AudioLoad.h"
#include "effect/object/ModelLoad.h"
#include "effect/object/TextInput.h"
#include "effect/object/FigureLoad.h"
#include "effect/object/SceneLoad.h"
#include "effect/object/FrameLoad.h"
#include "effect/object/AudioBufferLoad.h"
#include "effect/object/BeforeObjectLoad.h"
#include "effect/object/VideoOutput.h"
#include "effect/object/AudioOutput.h"
#include "effect/object/MovieOutput.h"
#include "effect/object/SimpleOutput.h"
#include "effect/object/ParticleOutput.h"
#include "effect/object/GroupControl.h"
#include "effect/object/GroupAudioControl.h"
#include "effect/object/CameraControl.h"
#include "effect/object/TimeControl.h"
#include "effect/object/WaveImageInput.h"
#include "effect/object/SceneChange.h"
#include "effect/object/CameraLight.h"
#include "effect/object/CameraLightAmbient.h"
#include "effect/object/CameraLightBloom.h"

namespace Effect::ObjectCatalogue {

// Each call builds a new vector, but the pointers in it lead to the same static records, which the
// caller must not delete. Only addresses are taken here, so no record is read during the call.
std::vector<const EffectKind*> kinds()
{
    // Naming every record here keeps each kind's object file in the link: nothing else in
    // the program refers to most of them by name.
    return {
        &MovieLoad::kind,
        &ImageLoad::kind,
        &AudioLoad::kind,
        &ModelLoad::kind,
        &TextInput::kind,
        &FigureLoad::kind,
        &SceneLoad::kind,
        &FrameLoad::kind,
        &AudioBufferLoad::kind,
        &BeforeObjectLoad::kind,
        &VideoOutput::kind,
        &AudioOutput::kind,
        &MovieOutput::kind,
        &SimpleOutput::kind,
        &ParticleOutput::kind,
        &GroupControl::kind,
        &GroupAudioControl::kind,
        &CameraControl::kind,
        &TimeControl::kind,
        &WaveImageInput::kind,
        &SceneChange::kind,
        &CameraLight::kind,
        &CameraLightAmbient::kind,
        &CameraLightBloom::kind,
    };
}

} // namespace Effect::ObjectCatalogue
