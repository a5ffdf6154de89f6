#pragma once
// The open project saved and read back as an INI document, for the end-to-end tests that
// check which keys a gesture changed and that undo and redo give the files back exactly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "edit/EditService.h"
#include "system/Text.h"
#include "undo/UndoService.h"

namespace TestSupport {

using Document = std::map<std::string, std::string>; // "section/key" -> value

inline Document parseIni(const std::string& text)
{
    Document d;
    std::istringstream in(text);
    std::string line, section;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > 1 && line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            d[section + "/" + line.substr(0, eq)] = line.substr(eq + 1);
    }
    return d;
}

// The keys whose value differs, with their new values (removed keys map to "<gone>").
inline Document changes(const Document& before, const Document& after)
{
    Document out;
    for (const auto& [k, v] : after)
        if (auto it = before.find(k); it == before.end() || it->second != v)
            out[k] = v;
    for (const auto& [k, v] : before)
        if (!after.count(k))
            out[k] = "<gone>";
    return out;
}

// The open project saved as folder/saved.tvp2 and read back.
inline Document savedProject(const std::filesystem::path& folder)
{
    const auto path = folder / "saved.tvp2";
    EXPECT_TRUE(Edit::EditService::get()->saveProject(System::Utf8ToWide(path.string()), true));
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return parseIni(s.str());
}

// One undo gives the file before back exactly, redo the step's file; settle runs what each
// of them posted.
inline void checkUndoRedo(const std::filesystem::path& folder, const Document& before, const Document& after,
    const std::function<void()>& settle)
{
    auto* undo = Edit::EditService::get()->getUndoService();
    undo->undo();
    settle();
    EXPECT_EQ(changes(before, savedProject(folder)), Document{});
    undo->redo();
    settle();
    EXPECT_EQ(changes(after, savedProject(folder)), Document{});
}

} // namespace TestSupport
