#pragma once
// The numeric text of a legacy object file ("v1,v2,mode[@name],settings") turned into the
// current form ("v1,v2,movement,flags|settings") through the "OldScript.trackmode" table of
// effect.conf.
#include <string>
#include <string_view>

namespace Effect {

std::string convertLegacyTrackMode(std::string_view text);

} // namespace Effect
