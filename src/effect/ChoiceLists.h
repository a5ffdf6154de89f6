#pragma once
// The shared choice lists of the built-in effects' select items. Each list is built on its
// first use (never during static initialisation: the option tables it copies from may not
// exist yet) and then shared by every item that offers it.
#include "effect/EffectItemSelect.h"

namespace Effect::ChoiceLists {

using List = EffectItemSelect::SharedList;

const List& blendMode();
const List& textDecoration();
const List& textAlignment();
const List& flashMode();
const List& glowShape();
const List& luminanceKeyMode();
const List& displacementMode();
const List& noiseMode();
const List& noiseType();
const List& colorShiftType();
const List& gradationShape();
const List& deinterlaceMode();
const List& cameraOption();
// The figures of the figure list, for the lens blur's aperture.
const List& figures();
// The wipe masks of the transition list (empty until the graphics resources publish it).
const List& transitions();
// The scene changes: the built-in transitions 0 to 12, then every wipe mask k as 13 + k.
const List& sceneChanges();
// Publishes the wipe masks (empty: withdraws them); both lists keep their addresses.
void setTransitions(std::shared_ptr<const List> list);

} // namespace Effect::ChoiceLists
