#pragma once
// Names that become file names or section names of the settings files must stay what they
// are: no folder separators or "..", no control characters, nothing that ends a section
// name or splits a key.
#include <string>
#include <string_view>

namespace Effect::SafeName {

// A file name of a user preset (palette, easing preset, effect defaults): not empty, no
// "/", "\", "..", control characters, "]" or "=".
bool isFileName(std::u16string_view name);
// A key inside a section name of the settings files: no "]", "=" or control characters.
bool isSectionKey(std::u16string_view key);
// A whole section name: a header line is read from its first "[" to its last "]", so
// brackets and "=" inside the name survive; only a control character would break the line.
bool isSectionName(std::u16string_view name);
// A name the user gives to a menu entry or one of its folders (an alias and the folders it
// is filed in): not empty, none of \ / : * ? " ' < > | % = , . nor a control character.
bool isMenuName(std::u16string_view name);
// A menu folder path: menu names joined by single "\"; empty is the top level.
bool isMenuFolder(std::u16string_view folder);
// The folder (file-name variable expanded) with name appended after one separator.
std::u16string inFolder(std::u16string_view folder, std::u16string_view name);
// folder + "/" + name + "." + extension, after checking the name; the result lies inside
// the folder. Throws std::invalid_argument for an unsafe name.
std::u16string filePath(std::u16string_view folder, std::u16string_view name, std::u16string_view extension);

} // namespace Effect::SafeName
