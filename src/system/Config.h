#pragma once
// Configuration values: members of a component bound to a key and a default in a section
// of the user's settings document. The component loads its section at the end of its
// constructor; the saver declared after the values writes them back when it goes. Bad or
// missing text never fails: the value takes its default.
//
//   System::Config::Section config{"Cache"};
//   System::Config::Int audioSize{config, "AudioCacheSize", &audioCacheSize, 64};
//   System::Config::SectionSaver saver{config, System::Config::userDocument()};
//   ... constructor body: config.load(System::Config::userDocument());
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "system/IniFile.h"

namespace System::Config {

class Section;

class Parameter {
public:
    Parameter(Section& section, const char* key);
    // A parameter leaves its section when it goes, so that a section saved later (a pane's
    // own keys go before the window part's section is written back) never reaches it.
    virtual ~Parameter();
    Parameter(const Parameter&) = delete;
    Parameter& operator=(const Parameter&) = delete;
    const char* key;
    virtual void parse(const IniFile::VALUE& value) = 0;
    virtual void format(IniFile::VALUE& value) const = 0;
    virtual void reset() = 0;

private:
    friend class Section;
    Section* section;
};

template <class T>
class Value : public Parameter {
public:
    Value(Section& section, const char* key, T* member, T defaultValue)
        : Parameter(section, key), member(member), defaultValue(std::move(defaultValue)) {}
    void reset() override { *member = defaultValue; }
protected:
    T* member;
    T defaultValue;
};

// A text that is no number, or a number outside the value's range, gives the default with
// a warning naming the file and the key: a value edited by hand must not stop the program.
class Int : public Value<int32_t> {
public:
    Int(Section& section, const char* key, int32_t* member, int32_t defaultValue,
        int32_t minimum = std::numeric_limits<int32_t>::min(), int32_t maximum = std::numeric_limits<int32_t>::max())
        : Value(section, key, member, defaultValue), minimum(minimum), maximum(maximum) {}
    void parse(const IniFile::VALUE& value) override;
    void format(IniFile::VALUE& value) const override;
private:
    int32_t minimum, maximum;
};

class Float : public Value<float> {
public:
    using Value::Value;
    void parse(const IniFile::VALUE& value) override;
    void format(IniFile::VALUE& value) const override; // "%f"
};

class String : public Value<std::u16string> {
public:
    using Value::Value;
    void parse(const IniFile::VALUE& value) override;
    void format(IniFile::VALUE& value) const override;
};

// An owner's integer settings as a table: each key with the member it fills and its default.
template <class Owner>
struct IntMember {
    const char* key;
    int32_t Owner::*member;
    int32_t defaultValue;
};

// One Int per table entry, bound to the owner's members in the section.
template <class Owner, size_t N>
std::vector<std::unique_ptr<Int>> bindInts(Section& section, Owner& owner, const IntMember<Owner> (&table)[N])
{
    std::vector<std::unique_ptr<Int>> bound;
    bound.reserve(N);
    for (const IntMember<Owner>& entry : table)
        bound.push_back(std::make_unique<Int>(section, entry.key, &(owner.*entry.member), entry.defaultValue));
    return bound;
}

class Section {
public:
    explicit Section(const char* name) : name(name) {}
    ~Section();
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;
    void load(IniFile& document);
    void save(IniFile& document) const;
    void destroyParameterList();
    const char* name; // null: never loaded or saved
    std::vector<Parameter*> parameters;
};

class SectionSaver {
public:
    SectionSaver(Section& section, IniFile& document) : section(section), document(document) {}
    ~SectionSaver();
    SectionSaver(const SectionSaver&) = delete;
    SectionSaver& operator=(const SectionSaver&) = delete;
private:
    Section& section;
    IniFile& document;
};

// The user's settings document "%AppData%/tarvok2.ini": one process-wide document with its
// own reference count, created empty by the first holder and destroyed (and so saved when
// its save-at-destruction flag is set) when the last holder lets go.
std::shared_ptr<IniFile> acquireUserDocument();
// The document while some holder keeps it; throws when there is none.
IniFile& userDocument();

} // namespace System::Config
