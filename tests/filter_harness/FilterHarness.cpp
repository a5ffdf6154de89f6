#include "FilterHarness.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "app/ProgramLists.h"
#include "cache/CacheService.h"
#include "effect/EffectService.h"
#include "effect/filter/FilterCatalogue.h"
#include "effect/object/ObjectCatalogue.h"
#include "media/Direct2DService.h"
#include "media/Direct3DService.h"
#include "media/ImageService.h"
#include "resource/ResourceService.h"
#include "script/ScriptEngineBinding.h"
#include "script/ScriptService.h"
#include "system/Config.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/Text.h"

namespace FilterHarness {

namespace {

float halfToFloat(uint16_t h) { return static_cast<float>(std::bit_cast<_Float16>(h)); }
uint16_t floatToHalf(float f) { return std::bit_cast<uint16_t>(static_cast<_Float16>(f)); }

std::string makeTempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvok2-filter-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    return pattern;
}

} // namespace

struct Services::Held {
    std::string folder;
    bool ownFolder = false;
    std::shared_ptr<System::IniFile> user;
    App::Binding figureList; // figure choices by name, as start-up publishes them
    std::unique_ptr<Plugin::ScriptEngineBinding> scriptEngine;
};

Services::Services(const std::string& dataFolder) : held(std::make_unique<Held>())
{
    // Only the software device where it is installed: runs are the same on every machine.
    const char* lavapipe = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
    if (!std::getenv("VK_ICD_FILENAMES") && std::filesystem::exists(lavapipe))
        setenv("VK_ICD_FILENAMES", lavapipe, 1);
    System::Log::setSink([](const System::Log::Type& type, const char* source, const char* text) {
        // Script lines too: what scripts print is how script filters are checked.
        if (type.level >= System::Log::ERROR.level || &type == &System::Log::SCRIPT)
            std::fprintf(stderr, "%s: %s\n", source, text);
    });
    held->ownFolder = dataFolder.empty();
    held->folder = held->ownFolder ? makeTempFolder() : dataFolder;
    std::filesystem::create_directories(held->folder + "/install");
    System::FileName::setVariableList(System::FileName::buildVariableList(
        System::Utf8ToWide(held->folder + "/install"), System::Utf8ToWide(held->folder + "/user")));
    held->user = System::Config::acquireUserDocument();
    // The program's start-up order, for the services the filters reach.
    Media::ImageService::acquire();
    Media::Direct2DService::acquire();
    Media::Direct3DService::acquire();
    Resource::ResourceService::acquire(u"", u"");
    held->figureList = App::bindFigureList(Resource::ResourceService::Get().figureList());
    Cache::CacheService::acquire();
    held->scriptEngine = std::make_unique<Plugin::ScriptEngineBinding>(*Plugin::ScriptService::acquire());
    // The runner reads the scripts of the data folder it was given: that folder is the
    // caller's own choice.
    if (!held->ownFolder)
        Effect::EffectService::setScriptTrust([](const std::u16string&, const std::u16string*) { return true; });
    Effect::EffectCatalogue catalogue = Effect::ObjectCatalogue::kinds();
    const Effect::EffectCatalogue filters = Effect::FilterCatalogue::kinds();
    catalogue.insert(catalogue.end(), filters.begin(), filters.end());
    Effect::EffectService::acquire(catalogue);
}

Services::~Services()
{
    Media::Direct3DService::Get().context().flush();
    Effect::EffectService::release();
    Effect::EffectService::setScriptTrust({});
    held->scriptEngine.reset();
    Plugin::ScriptService::release();
    Cache::CacheService::release();
    held->figureList = App::Binding();
    Resource::ResourceService::release();
    Media::Direct3DService::release();
    Media::Direct2DService::release();
    Media::ImageService::release();
    held->user.reset();
    System::FileName::setVariableList({});
    if (held->ownFolder) {
        std::error_code ec;
        std::filesystem::remove_all(held->folder, ec);
    }
    System::Log::setSink({});
}

Media::ResourceBufferPtr upload(const Picture& picture)
{
    std::vector<uint16_t> halves(picture.pixels.size() * 4);
    for (size_t i = 0; i < picture.pixels.size(); ++i)
        for (int c = 0; c < 4; ++c)
            halves[i * 4 + c] = floatToHalf(picture.pixels[i][c]);
    auto buffer = std::make_unique<Media::ResourceBuffer>(0, 0);
    buffer->assignPixels(10, picture.width, picture.height, halves.data(), picture.width * 8);
    return buffer;
}

Picture readBack(const Media::ResourceBuffer& buffer)
{
    Picture picture(buffer.getWidth(), buffer.getHeight());
    std::vector<uint16_t> halves(picture.pixels.size() * 4);
    buffer.readBack(halves.data(), picture.width * 8);
    for (size_t i = 0; i < picture.pixels.size(); ++i)
        for (int c = 0; c < 4; ++c)
            picture.pixels[i][c] = halfToFloat(halves[i * 4 + c]);
    return picture;
}

Chain::Chain() : object(std::make_shared<Edit::Object>()) {}

Chain::~Chain() = default;

void Chain::setRate(int32_t rate, int32_t scale)
{
    scene_.videoRate = rate;
    scene_.videoScale = scale;
}

Effect::EffectBase& Chain::add(const System::IniFile::SectionRef& section)
{
    const std::string name = section.findValue("effect.name").text;
    auto* service = Effect::EffectService::get();
    auto effect = service ? service->createEffect(System::Utf8ToWide(name)) : nullptr;
    if (!effect || effect->type != Effect::EffectBase::kFilter)
        throw std::runtime_error("no filter effect named \"" + name + "\" in section [" + section.name() + "]");
    effect->loadIniSectionParameter(section);
    object->effects.push_back(effect);
    return *effect;
}

Effect::EffectBase& Chain::add(const std::string& sectionText)
{
    System::IniFile document;
    document.loadMemory("[Effect]\n" + sectionText);
    return add(document.getSection("Effect"));
}

void Chain::add(std::shared_ptr<Effect::EffectBase> effect)
{
    object->effects.push_back(std::move(effect));
}

void Chain::addAll(System::IniFile& document)
{
    for (const std::string& name : document.sectionNames()) {
        auto section = document.getSection(name);
        if (!section.findValue("effect.name").text.empty())
            add(section);
    }
}

void Chain::prepare()
{
    object->start = 0;
    object->end = std::max(length_, 1) - 1;
    section_ = Render::RenderSection(&scene_, frame_);
    section_.setObject(object);
    section_.cache = &cache_;
    section_.sectionList = std::make_shared<Render::ObjectList>(Render::ObjectList{object});
}

Media::ResourceBufferPtr Chain::run(Media::ResourceBufferPtr input)
{
    prepare();
    return section_.applyFilters(std::move(input), nullptr, nullptr);
}

Result Chain::run(const Picture& input)
{
    Result result;
    auto output = run(upload(input));
    result.placement = section_.state;
    result.picture = output != nullptr;
    if (output)
        result.image = readBack(*output);
    return result;
}

} // namespace FilterHarness
