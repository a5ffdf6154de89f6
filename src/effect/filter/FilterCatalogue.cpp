/*
 * Collects the built-in filter effects into one list of pointers, each to the static record that a
 * filter class defines in its own source file. A record carries a place number, the registry name
 * and a function that registers the class. The drop shadow's holds 44, its name and
 * registerBuiltin for its class, while the expanded-colour filter supplies a function of its own
 * that also installs a colour resolver. Nothing is registered here: the list hands the records on,
 * the functions run when a user of the list calls them, and no state is kept between calls.
 */
#include "effect/filter/FilterCatalogue.h"

#include "effect/filter/PartEffect.h"
#include "effect/filter/ColorFilter.h"
#include "effect/filter/GradationFilter.h"
#include "effect/filter/MonochromeFilter.h"
#include "effect/filter/ColorChangeFilter.h"
#include "effect/filter/ExpandedColorFilter.h"
#include "effect/filter/ClipFilter.h"
#include "effect/filter/LineClipFilter.h"
#include "effect/filter/AngleClipFilter.h"
#include "effect/filter/MaskFilter.h"
#include "effect/filter/BokashiFilter.h"
#include "effect/filter/BokehFilter.h"
#include "effect/filter/BlurFilter.h"
#include "effect/filter/BlurDirectionFilter.h"
#include "effect/filter/BorderBlurFilter.h"
#include "effect/filter/GlowFilter.h"
#include "effect/filter/BloomFilter.h"
#include "effect/filter/FlashFilter.h"
#include "effect/filter/DiffusionFilter.h"
#include "effect/filter/LightFilter.h"
#include "effect/filter/ColorShiftFilter.h"
#include "effect/filter/BorderFilter.h"
#include "effect/filter/FrameLineFilter.h"
#include "effect/filter/DropShadowFilter.h"
#include "effect/filter/BevelFilter.h"
#include "effect/filter/ChromaKeyFilter.h"
#include "effect/filter/LuminanceKeyFilter.h"
#include "effect/filter/ColorKeyFilter.h"
#include "effect/filter/EdgeFilter.h"
#include "effect/filter/RippleFilter.h"
#include "effect/filter/RasterFilter.h"
#include "effect/filter/PolarFilter.h"
#include "effect/filter/DisplacementFilter.h"
#include "effect/filter/ResizeFilter.h"
#include "effect/filter/ShapeFilter.h"
#include "effect/filter/NoiseReductionFilter.h"
#include "effect/filter/DeinterlaceFilter.h"
#include "effect/filter/NoiseFilter.h"
#include "effect/filter/MosaicFilter.h"
#include "effect/filter/TempDraw.h"
#include "effect/filter/ImageLoop.h"
#include "effect/filter/ObjectDivide.h"
#include "effect/filter/FadeFilter.h"
#include "effect/filter/WipeFilter.h"
#include "effect/filter/QuakeFilter.h"
#include "effect/filter/ScriptEdit.h"
#include "effect/filter/MaterialSetting.h"
#include "effect/filter/CameraOption.h"
#include "effect/filter/BasicMove.h"
#include "effect/filter/BasicScale.h"
#include "effect/filter/BasicAlpha.h"
#include "effect/filter/BasicAngle.h"
#include "effect/filter/BasicExpand.h"
#include "effect/filter/BasicInvert.h"
#include "effect/filter/AudioFadeFilter.h"
#include "effect/filter/AudioMonoFilter.h"
#include "effect/filter/AudioVolume.h"

namespace Effect::FilterCatalogue {

// Builds a new vector on every call. The caller owns the vector, but the records are static
// objects that must not be deleted. Only their addresses are taken and no field is read, so this
// function does not depend on the order in which the static objects of different files are
// initialised. The position in the list is not the place number: the expanded-colour filter stands
// sixth here and has place 26. A new filter needs its include above and a row here. A row given
// twice would hand out the same pointer twice, since nothing here drops duplicates.
std::vector<const EffectKind*> kinds()
{
    // Naming every record here keeps each kind's object file in the link: nothing else in
    // the program refers to most of them by name.
    return {
        &PartEffect::kind,
        &ColorFilter::kind,
        &GradationFilter::kind,
        &MonochromeFilter::kind,
        &ColorChangeFilter::kind,
        &ExpandedColorFilter::kind,
        &ClipFilter::kind,
        &LineClipFilter::kind,
        &AngleClipFilter::kind,
        &MaskFilter::kind,
        &BokashiFilter::kind,
        &BokehFilter::kind,
        &BlurFilter::kind,
        &BlurDirectionFilter::kind,
        &BorderBlurFilter::kind,
        &GlowFilter::kind,
        &BloomFilter::kind,
        &FlashFilter::kind,
        &DiffusionFilter::kind,
        &LightFilter::kind,
        &ColorShiftFilter::kind,
        &BorderFilter::kind,
        &FrameLineFilter::kind,
        &DropShadowFilter::kind,
        &BevelFilter::kind,
        &ChromaKeyFilter::kind,
        &LuminanceKeyFilter::kind,
        &ColorKeyFilter::kind,
        &EdgeFilter::kind,
        &RippleFilter::kind,
        &RasterFilter::kind,
        &PolarFilter::kind,
        &DisplacementFilter::kind,
        &ResizeFilter::kind,
        &ShapeFilter::kind,
        &NoiseReductionFilter::kind,
        &DeinterlaceFilter::kind,
        &NoiseFilter::kind,
        &MosaicFilter::kind,
        &TempDraw::kind,
        &ImageLoop::kind,
        &ObjectDivide::kind,
        &FadeFilter::kind,
        &WipeFilter::kind,
        &QuakeFilter::kind,
        &ScriptEdit::kind,
        &MaterialSetting::kind,
        &CameraOption::kind,
        &BasicMove::kind,
        &BasicScale::kind,
        &BasicAlpha::kind,
        &BasicAngle::kind,
        &BasicExpand::kind,
        &BasicInvert::kind,
        &AudioFadeFilter::kind,
        &AudioMonoFilter::kind,
        &AudioVolume::kind,
    };
}

} // namespace Effect::FilterCatalogue
