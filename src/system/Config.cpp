/*
 * Moves settings between an IniFile document and plain member variables. Parameters enter
 * themselves in their section's list; load lets each one parse its text or take its default, and
 * save formats each member back into the document, which SectionSaver triggers from its
 * destructor. The user document is shared through a weak pointer under a mutex, so a result of
 * acquireUserDocument must be held for as long as userDocument is used.
 */
#include "system/Config.h"

#include <cmath>
#include <vector>
#include <mutex>

#include "system/Exception.h"
#include "system/Log.h"
#include "system/NumberText.h"
#include "system/Text.h"

namespace System::Config {

Parameter::Parameter(Section& section, const char* key) : key(key), section(&section)
{
    // The section keeps this bare address, so values are loaded and saved in the order of their
    // construction.
    section.parameters.push_back(this);
}

Parameter::~Parameter()
{
    // Null when the section went first and unlinked its parameters.
    if (section)
        std::erase(section->parameters, this);
}

Section::~Section() { destroyParameterList(); }

// Deletes no parameter: it only cuts the links both ways, so that one outliving its section does
// not reach into a dead list.
void Section::destroyParameterList()
{
    for (Parameter* parameter : parameters)
        parameter->section = nullptr;
    parameters.clear();
}

void Int::parse(const IniFile::VALUE& value)
{
    int32_t read = 0;
    if (value.text.empty()) {
        reset();
    } else if (!NumberText::parseInt(value.text, read)) {
        value.warnDefaultUsed("System::Config::Int::parse", "not an integer", std::to_string(defaultValue));
        reset();
    } else if (read < minimum || read > maximum) {
        // Both bounds are allowed values: with 1 to 10, a 10 is stored, while an 11 gives the
        // default and not the nearest bound.
        value.warnDefaultUsed("System::Config::Int::parse",
            "out of range (" + std::to_string(minimum) + " - " + std::to_string(maximum) + ")",
            std::to_string(defaultValue));
        reset();
    } else {
        *member = read;
    }
}

void Int::format(IniFile::VALUE& value) const { value.text = std::to_string(*member); }

void Float::parse(const IniFile::VALUE& value)
{
    // Infinity and NaN are no setting: like text that is no number, they give the default.
    float read = 0;
    if (value.text.empty()) {
        reset();
    } else if (!NumberText::parseFloat(value.text, read) || !std::isfinite(read)) {
        value.warnDefaultUsed("System::Config::Float::parse", "not a finite number",
            NumberText::formatFixed(defaultValue));
        reset();
    } else {
        *member = read;
    }
}

void Float::format(IniFile::VALUE& value) const { value.text = NumberText::formatFixed(*member); }

// A hand-edited or old settings file may hold a lone CR inside a value; the program then
// carries the value as one line, so it goes back into the file whole.
void String::parse(const IniFile::VALUE& value)
{
    *member = Utf8ToWide(value.text);
    if (IniFile::hasLineBreak(*member))
        IniFile::cleanLineBreaks(*member, "System::Config::String::parse", WideToUtf8(value.getErrorContext()));
}

void String::format(IniFile::VALUE& value) const { value.setWide(*member); }

void Section::load(IniFile& document)
{
    // Without a name the members stay as they are; not even the defaults are applied.
    if (!name)
        return;
    IniFile::SectionRef section = document.getSection(name);
    for (Parameter* parameter : parameters) {
        const IniFile::VALUE* value = section.exists() ? section.keyMap().find(parameter->key) : nullptr;
        if (!value) {
            parameter->reset();
            continue;
        }
        // A value that fails to parse costs only its own setting; running out of memory is not the
        // text's fault and is passed on.
        try {
            parameter->parse(*value);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (...) {
            parameter->reset();
        }
    }
}

void Section::save(IniFile& document) const
{
    if (!name)
        return;
    for (const Parameter* parameter : parameters)
        parameter->format(document.getOrCreateValue(name, parameter->key));
}

// Must run while the values are still registered: had they gone first, the list would be empty and
// nothing would be saved. An exception leaving a destructor ends the program, so a std::exception
// is logged instead.
SectionSaver::~SectionSaver()
{
    try {
        section.save(document);
    } catch (const std::exception& e) {
        Log::error("System::Config::SectionSaver::~SectionSaver", "settings not written back: %s", e.what());
    }
}

namespace {

struct UserDocument {
    std::mutex mutex;
    std::weak_ptr<IniFile> document;
};

UserDocument& userDocumentHolder()
{
    static UserDocument holder;
    return holder;
}

} // namespace

std::shared_ptr<IniFile> acquireUserDocument()
{
    UserDocument& holder = userDocumentHolder();
    // Lookup and creation share one lock, or two threads could each make a document. It does not
    // cover later use of the document.
    std::lock_guard lock(holder.mutex);
    std::shared_ptr<IniFile> document = holder.document.lock();
    if (!document) {
        document = std::make_shared<IniFile>();
        document->setForgiving(true);
        holder.document = document;
    }
    return document;
}

IniFile& userDocument()
{
    UserDocument& holder = userDocumentHolder();
    std::lock_guard lock(holder.mutex);
    std::shared_ptr<IniFile> document = holder.document.lock();
    if (!document)
        throw Exception::make("System::Config::userDocument", "user settings document is not open.");
    // A holder keeps it alive beyond this reference.
    return *document;
}

} // namespace System::Config
