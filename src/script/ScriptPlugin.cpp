/*
 * Supplies what script runs have in common: helpers that work out the drawing view, log name and
 * file paths, and the base behaviour of a run. The base execute, variable and field methods throw
 * "not implement.", so an engine's own run class has to override those it lets callers reach. The
 * getters turn raw pointers, which the run does not own, into references; a null pointer marks a
 * run that is not of the kind asked for. Whoever sets up a run must therefore fill the pointers of
 * its kind and keep their targets alive throughout.
 */
#include "script/ScriptPlugin.h"

#include "effect/EffectBase.h"
#include "render/RenderSection.h"
#include "effect/ScriptSource.h"
#include "system/Exception.h"
#include "system/Text.h"

namespace Plugin {

namespace {

[[noreturn]] void notImplemented(const char* place)
{
    throw System::Exception::make(place, "not implement.");
}

} // namespace

Effect::OutputView objectView(Render::RenderSection& section)
{
    const Edit::Object* object = section.object.get();
    const Edit::ObjectRef& head =
        section.sectionList && !section.sectionList->empty() ? section.sectionList->front() : section.object;
    // An object without effects gets the plain state. Otherwise its own first effect must be a
    // control, or the head object's second effect an output. The head is the front of a non-empty
    // section list, so an object further down the list is judged by the one that leads it.
    const bool reports = object && !object->effects.empty()
        && (object->effects.front()->type == Effect::EffectBase::kControl
            || (head && head->effects.size() >= 2 && head->effects[1]->type == Effect::EffectBase::kOutput));
    return reports ? Render::RenderSection::getOutputView(section) : section.state;
}

std::u16string scriptNameOf(const ScriptPluginInstance& run)
{
    return run.source ? run.source->name : std::u16string();
}

std::u16string scriptFilePath(const ScriptPluginInstance& run, std::string_view name)
{
    std::u16string path = System::Utf8ToWide(name);
    // A leading slash, or ":\" anywhere, marks the path as absolute. With the folder "/s",
    // "img/a.png" becomes "/s/img/a.png". An empty name, or a run with no source, is returned
    // unjoined.
    if (!path.empty() && path[0] != u'/' && path.find(u":\\") == std::u16string::npos && run.source)
        path = run.source->folder + u"/" + path;
    return path;
}

ScriptPluginInstance::~ScriptPluginInstance() = default;

void ScriptPluginInstance::executeEffect(const std::string&)
{
    notImplemented("Plugin::ScriptPluginInstance::executeEffect");
}

double ScriptPluginInstance::executeMovement(const std::string&)
{
    notImplemented("Plugin::ScriptPluginInstance::executeMovement");
}

// These two do nothing instead of throwing, so a run class may leave them alone.
void ScriptPluginInstance::pushObjectFields() {}
void ScriptPluginInstance::pullObjectFields() {}

void ScriptPluginInstance::setScriptVariables()
{
    notImplemented("Plugin::ScriptPluginInstance::setScriptVariables");
}

double ScriptPluginInstance::getFieldNumber(const char*)
{
    notImplemented("Plugin::ScriptPluginInstance::getFieldNumber");
}

void ScriptPluginInstance::setFieldNumber(const char*, double)
{
    notImplemented("Plugin::ScriptPluginInstance::setFieldNumber");
}

void ScriptPluginInstance::setFieldBoolean(const char*, bool)
{
    notImplemented("Plugin::ScriptPluginInstance::setFieldBoolean");
}

// Tests effectSection, not renderSection: a run that has only the latter set still throws here.
Render::RenderSection& ScriptPluginInstance::getRenderVideoTarget() const
{
    if (!effectSection)
        throw System::Exception::make("Plugin::ScriptPluginInstance::getRenderVideoTarget", "not effect script.");
    return *effectSection;
}

Effect::EffectBase& ScriptPluginInstance::getEffect() const
{
    if (!effect)
        throw System::Exception::make("Plugin::ScriptPluginInstance::getEffect", "not effect script.");
    return *effect;
}

const Effect::ScriptMovement& ScriptPluginInstance::getMovement() const
{
    if (!movement)
        throw System::Exception::make("Plugin::ScriptPluginInstance::getMovement", "not movement script.");
    return *movement;
}

const Effect::EffectItemNumber& ScriptPluginInstance::getEffectItem() const
{
    if (!movementItem)
        throw System::Exception::make("Plugin::ScriptPluginInstance::getEffectItem", "not movement script.");
    return *movementItem;
}

const Effect::SectionTime& ScriptPluginInstance::getTargetSection() const
{
    if (!sectionTime)
        throw System::Exception::make("Plugin::ScriptPluginInstance::getTargetSection", "not movement script.");
    return *sectionTime;
}

} // namespace Plugin
