/*
 * Binds a reader's priority and extension text to its own settings section, and turns that text,
 * or the filter when it is empty, into the list from which the input service builds its tables.
 * loadSettings comes before the setters, because loading overwrites what they stored.
 */
#include "plugin/InputPlugin.h"

#include "system/Exception.h"
#include "system/FileName.h"
#include "system/Text.h"

namespace Plugin {

InputPlugin::InputPlugin(std::u16string name, std::u16string filter, int32_t kind, std::u16string information)
    : name(std::move(name)), filter(std::move(filter)), information(std::move(information)), kind(kind)
{
}

InputPlugin::~InputPlugin()
{
    saver.reset(); // writes "priority" and "ext" back while the values still exist
}

void InputPlugin::showSetting(void*)
{
    throw System::Exception::make("Plugin::InputPlugin::showSetting", "not implement.");
}

void InputPlugin::loadSettings(int32_t index)
{
    // The old saver was built on the current config and document, so on a second call it has to go
    // before either is replaced.
    saver.reset();
    sectionName = "Input." + System::WideToUtf8(name);
    priority = index;
    config = std::make_unique<System::Config::Section>(sectionName.c_str());
    priorityValue = std::make_unique<System::Config::Int>(*config, "priority", &priority, index);
    extValue = std::make_unique<System::Config::String>(*config, "ext", &ext, std::u16string());
    document = System::Config::acquireUserDocument();
    config->load(*document);
    saver = std::make_unique<System::Config::SectionSaver>(*config, *document);
}

std::vector<std::u16string> InputPlugin::getExtensionList() const
{
    if (ext.empty())
        return System::FileName::getFilterExtensions(filter);
    std::vector<std::u16string> list;
    for (std::u16string item : System::splitTextWide(ext, u',')) {
        System::trimSpace(item);
        if (!item.empty() && item[0] == u'.')
            item.erase(0, 1);
        // Going through getExtension gives an item the same form as the key openFile looks up;
        // "avi, .mp4" yields avi and mp4.
        if (!item.empty())
            list.push_back(System::FileName::getExtension(u"." + item));
    }
    return list;
}

void InputPlugin::setExtension(const std::u16string& text)
{
    std::u16string own;
    for (const std::u16string& extension : System::FileName::getFilterExtensions(filter))
        own += (own.empty() ? u"" : u",") + extension;
    // The comparison is exact: with the filter *.bmp;*.png only "bmp,png" counts as the default,
    // while "png,bmp" is stored as typed.
    ext = text == own ? std::u16string() : text;
}

} // namespace Plugin
