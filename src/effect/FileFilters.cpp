#include "effect/FileFilters.h"

#include "system/FileName.h"

namespace Effect::FileFilters {

const std::u16string& video() { return System::FileName::anyFileFilter(); }
const std::u16string& audio() { return System::FileName::anyFileFilter(); }
const std::u16string& image() { return System::FileName::anyFileFilter(); }
const std::u16string& model() { return System::FileName::modelFilter(); }

} // namespace Effect::FileFilters
