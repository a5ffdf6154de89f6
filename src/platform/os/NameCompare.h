#pragma once
#include <QCollatorSortKey>
#include <string_view>

namespace Platform {

// -1, 0 or 1 in the order a user expects names in a list: the user's locale, case, width,
// kana type and punctuation ignored, digit runs compared as numbers. 0 when the
// comparison cannot be made.
int compareName(std::u16string_view a, std::u16string_view b);

// A key that compares with another (compare) as compareName compares their names: made once
// per name, it spares a long list's sort the work of folding and collating each pair anew.
QCollatorSortKey nameSortKey(std::u16string_view name);

} // namespace Platform
