#pragma once
// The numeric text of a legacy object file ("v1,v2,mode[@name],settings") turned into the
// current form ("v1,v2,movement,flags|settings") through the "OldScript.trackmode" table of
// effect.conf.
#include <exception>
#include <string>
#include <string_view>

namespace Effect {

// One import of a legacy file, open on the importing thread while it reads. A movement number
// that the table does not name is reported once for the whole import rather than once per
// value. A movement number that does not read is kept for the reader of the object: the
// effect's reader only skips the one value, but an object with such a value is not taken.
class LegacyImport {
public:
    LegacyImport();
    ~LegacyImport();
    LegacyImport(const LegacyImport&) = delete;
    LegacyImport& operator=(const LegacyImport&) = delete;

    // Throws the first unreadable movement number met since the last call.
    static void throwUnreadable();

private:
    friend std::string convertLegacyTrackMode(std::string_view text);
    LegacyImport* outer = nullptr;
    bool warned = false;
    std::exception_ptr unreadable;
};

// The movement that the table or the text after the at sign names; without either the values
// are kept standing still, each at its own point.
std::string convertLegacyTrackMode(std::string_view text);

} // namespace Effect
