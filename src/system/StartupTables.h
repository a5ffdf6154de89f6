#pragma once
// Constant tables built before the program's entry and read from any thread afterwards:
// effect option lists, the scene-change table, script names, key names, named colours,
// zoom steps, default pane placements, AVI format names, waveform presets and the values of
// the empty layer entry. (Text patterns are read by small scanners of their users, and each
// button draws its own icon.)
// No table refers to another one, so their construction order does not matter; none may
// be read during the static initialisation of another source file.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace System::StartupTables {

// Option lists of select-kind effect parameters: stored value -> display name.
using OptionList = std::map<int, std::u16string>;

extern const OptionList textDecoration;
extern const OptionList textAlignment;
extern const OptionList blendMode;
extern const OptionList flashMode;
extern const OptionList glowShape;
extern const OptionList luminanceKeyMode;
extern const OptionList displacementMode;
extern const OptionList noiseMode;
extern const OptionList noiseType;
extern const OptionList colorShiftType;
extern const OptionList gradationShape;
extern const OptionList deinterlaceMode;
extern const OptionList cameraOption;

// The scene-change transitions. The flags name the effect items a transition reads; the
// others are disabled while it is chosen.
enum SceneChangeFlag : uint32_t {
    kSceneChangeReverse = 1u << 0,    // 反転
    kSceneChangeAngle = 1u << 1,      // 角度
    kSceneChangeDivision = 1u << 2,   // 分割数
    kSceneChangeBlur = 1u << 3,       // ぼかし
    kSceneChangeKeepAspect = 1u << 4, // 縦横比固定
    kSceneChangeVertical = 1u << 5,   // 縦方向
};
struct SceneChangeParams; // filled by the scene-change effect for one call
struct SceneChangeDefine;
using TransitionFunction = std::function<void(SceneChangeParams& params, const SceneChangeDefine& define)>;
struct SceneChangeDefine {
    std::u16string name;
    TransitionFunction function; // set by the scene-change effect
    uint32_t flags = 0;
};
extern const std::vector<SceneChangeDefine> sceneChangeDefineList; // 13 entries

// Scripts: the sources obj.load accepts (name -> source id, in the order listed) and the
// blend names of obj.setoption (name -> blend code).
enum ScriptLoadSource : int {
    kLoadMovie, kLoadImage, kLoadText, kLoadFigure, kLoadPlane,
    kLoadFrameBuffer, kLoadTempBuffer, kLoadLayer, kLoadBefore,
};
extern const std::unordered_map<std::string, int> scriptLoadSources;
extern const std::unordered_map<std::string, int> scriptBlendNames;

// Names of the virtual-key codes shortcuts use (code 0: no key, an empty name).
extern const std::unordered_map<int, std::u16string> keyNames;

struct NamedColor {
    std::array<float, 4> rgba;
    std::u16string name;
};
extern const std::vector<NamedColor> namedColors; // 8, white first

// Timeline zoom (10000 = one pixel per frame), ascending.
extern const std::vector<int> frameZoomSteps;

// A pane's first placement: fractions of the main window's client area, its dock group
// and whether it shows at the first start.
struct PanePlacement {
    float left, top, right, bottom;
    int32_t group;
    bool shown;
};
inline constexpr PanePlacement firstExplorerPlacement{0.0f, 0.0f, 0.2f, 0.7f, 0, true};
inline constexpr PanePlacement furtherExplorerPlacement{0.0f, 0.0f, 0.2f, 0.7f, 0, false};
inline constexpr PanePlacement sceneListPlacement{0.0f, 0.7f, 0.2f, 1.0f, 0, true};
inline constexpr PanePlacement objectListPlacement{0.8f, 0.0f, 1.0f, 0.3f, 1, true};
inline constexpr PanePlacement objectSettingPlacement{0.8f, 0.3f, 1.0f, 0.7f, 1, true};
inline constexpr PanePlacement colorSettingPlacement{0.8f, 0.7f, 1.0f, 1.0f, 1, false};
inline constexpr PanePlacement previewPlacement{0.2f, 0.0f, 0.8f, 0.7f, 2, true};
inline constexpr PanePlacement timelinePlacement{0.2f, 0.7f, 0.5f, 1.0f, 3, true};
inline constexpr PanePlacement timeSettingPlacement{0.5f, 0.7f, 0.8f, 1.0f, 3, false};
inline constexpr PanePlacement textSettingPlacement{0.5f, 0.7f, 0.8f, 1.0f, 3, false};
inline constexpr PanePlacement layerSettingPlacement{0.5f, 0.7f, 0.8f, 1.0f, 3, false};
inline constexpr PanePlacement logPlacement{0.0f, 0.7f, 1.0f, 1.0f, 4, false};
inline constexpr PanePlacement pluginWindowPlacement{0.0f, 0.7f, 1.0f, 1.0f, 4, false};

extern const std::vector<std::u16string> aviVideoFormatNames;
extern const std::vector<std::u16string> aviAudioFormatNames;

struct WaveformPreset {
    std::u16string name;
    int32_t horizontalResolution; // 横解像度
    int32_t verticalResolution;   // 縦解像度
    int32_t horizontalSpace;      // 横スペース
    int32_t verticalSpace;        // 縦スペース
    bool spectrum;                // スペクトラム表示
    bool mirror;                  // ミラー表示
};
extern const std::vector<WaveformPreset> waveformPresets; // 5

// What layer lookups that find no layer return.
struct EmptyLayerEntry {
    int32_t layerIndex;
    double volume;
    std::u16string name;
};
extern const EmptyLayerEntry emptyLayerEntry; // index -1, volume 100.0, no name

} // namespace System::StartupTables
