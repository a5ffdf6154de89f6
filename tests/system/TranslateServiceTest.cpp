/*
 * Runs the translation service on language files written to a temporary folder and checks the
 * texts it returns, the language it selects and what it stores. The fixture writes one English
 * file and empties the shared user settings before each test. A test then prepares the stored
 * language or the locale, and only afterwards constructs the service, which makes its choice at
 * that point. Later switches set a name and then build the language menu, and the checks follow
 * that pair.
 */
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QPushButton>

#include <cstdlib>
#include <optional>

#include "SettingsTempFolder.h"
#include "system/Config.h"
#include "system/IniFile.h"
#include "system/MessageText.h"
#include "system/Service.h"
#include "system/TranslateService.h"

using Translate::TranslateService;

namespace {

// Sets the locale variables the service looks at and puts them back afterwards.
class LocaleScope {
public:
    explicit LocaleScope(const char* language)
    {
        // All four variables go before LANG is set: the other three take precedence over LANG, so
        // one left over from the machine would decide the language instead.
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            // Copied into a string because later changes to the environment may invalidate
            // getenv's pointer. An unset variable is kept as nullopt, apart from one set to an
            // empty value, so the destructor can restore either state.
            saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
        setenv("LANG", language, 1);
    }
    ~LocaleScope()
    {
        for (size_t i = 0; i < std::size(kNames); ++i) {
            if (saved[i])
                setenv(kNames[i], saved[i]->c_str(), 1);
            else
                unsetenv(kNames[i]);
        }
    }

private:
    static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    // Parallel to kNames: entry i holds the earlier value of kNames[i].
    std::vector<std::optional<std::string>> saved;
};

// ファイル stands in two groups with different translations, so a lookup in the wrong group shows. The
// doubled backslashes put a backslash and an n into the file, while the lookups use a real line
// break.
const char* kEnglish =
    "[Menu]\n"
    "ファイル=File\n"
    "編集=\n"
    "一行目\\n二行目=First\\nSecond\n"
    "[Message]\n"
    "ファイル=Message file\n";

class TranslateServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder.write("lang/English.tvl2", kEnglish);
        user = System::Config::acquireUserDocument();
        // The document is shared, so a language stored by one test would otherwise steer the next.
        user->clear();
    }
    const char16_t* menu(const TranslateService& service, const char16_t* text)
    {
        return service.translate(TranslateService::Menu, text);
    }
    std::string savedLanguage() { return user->getSection("Translate").findValue("Language").text; }

    SettingsTempFolder folder;
    std::shared_ptr<System::IniFile> user;
};

} // namespace

TEST_F(TranslateServiceTest, FirstStartChoosesByUserLanguageAndKeepsTheChoice)
{
    {
        // Declared before the service, so the locale is in place when the service is constructed
        // and is restored only after it is gone.
        LocaleScope japanese("ja_JP.UTF-8");
        TranslateService service(folder.widePath("lang"));
        EXPECT_FALSE(TranslateService::isActive());
        EXPECT_EQ(service.getLanguageName(), u"");
    }
    EXPECT_EQ(savedLanguage(), "");

    // Without this the second start might find what the first one stored and would no longer count
    // as a first start.
    user->clear();
    {
        LocaleScope english("en_US.UTF-8");
        TranslateService service(folder.widePath("lang"));
        EXPECT_TRUE(TranslateService::isActive());
        EXPECT_EQ(service.getLanguageName(), u"English");
    }
    EXPECT_EQ(savedLanguage(), "English");
    // The active state is static, yet it ends with the service that set it.
    EXPECT_FALSE(TranslateService::isActive());
}

TEST_F(TranslateServiceTest, TablesTranslateWithinTheirOwnGroup)
{
    user->getOrCreateValue("Translate", "Language").setText("English");
    // The free translate() below is given no service, so the instance is installed through a
    // holder instead of being a plain local.
    System::ServiceHolder<TranslateService> holder(folder.widePath("lang"));
    const TranslateService& service = *holder;
    ASSERT_TRUE(TranslateService::isActive());

    EXPECT_EQ(std::u16string(menu(service, u"ファイル")), u"File");
    EXPECT_EQ(std::u16string(service.translate(TranslateService::Message, u"ファイル")), u"Message file");
    // The file has no group for dialogs, and the lookup does not fall back to another group's
    // entry.
    EXPECT_EQ(std::u16string(service.translate(TranslateService::Dialog, u"ファイル")), u"ファイル");
    // An empty translation keeps the text.
    EXPECT_EQ(std::u16string(menu(service, u"編集")), u"編集");
    EXPECT_EQ(std::u16string(menu(service, u"一行目\n二行目")), u"First\nSecond");
    const char16_t* unknown = u"未知";
    // Compares addresses, not contents: an unknown text comes back as the very pointer passed in.
    EXPECT_EQ(menu(service, unknown), unknown);
    EXPECT_EQ(menu(service, nullptr), nullptr);
    const std::u16string held = u"ファイル";
    EXPECT_EQ(std::u16string(Translate::translate(held)), u"File");
}

TEST_F(TranslateServiceTest, LanguageListAndSwitchingBackToBuiltInTexts)
{
    folder.write("lang/Deutsch.tvl2", "[Menu]\nファイル=Datei\n");
    folder.write("lang/notes.txt", "");
    // "Default" names the built-in texts: a file of that name is neither offered nor read.
    folder.write("lang/Default.tvl2", "[Menu]\nファイル=Standard\n");
    user->getOrCreateValue("Translate", "Language").setText("English");
    TranslateService service(folder.widePath("lang"));
    // Default comes first, then the file names without their extension in alphabetical order,
    // although English was written before Deutsch. The .txt file is left out.
    EXPECT_EQ(service.getLanguageList(), (std::vector<std::u16string>{u"Default", u"Deutsch", u"English"}));
    service.setLanguageName(u"Default");
    service.buildLanguageMenu();
    EXPECT_FALSE(TranslateService::isActive());

    int calls = 0;
    const int id = TranslateService::addLanguageChangedHandler([&] { ++calls; });
    service.setLanguageName(u"");
    service.buildLanguageMenu();
    EXPECT_FALSE(TranslateService::isActive());
    // Setting the name and building the menu together notify once, even though translation was
    // already off.
    EXPECT_EQ(calls, 1);

    // A missing file still turns translation on, with every text built in.
    service.setLanguageName(u"Missing");
    service.buildLanguageMenu();
    EXPECT_TRUE(TranslateService::isActive());
    EXPECT_EQ(std::u16string(menu(service, u"ファイル")), u"ファイル");
    TranslateService::removeLanguageChangedHandler(id);
    // The count went to 1 with the empty name and to 2 with the missing file. This third build
    // comes after the removal and must leave it at 2.
    service.buildLanguageMenu();
    EXPECT_EQ(calls, 2);
}

TEST_F(TranslateServiceTest, RegisteringReplacesTheInstalledFileAndSelectsIt)
{
    folder.write("drop/English.tvl2", "[Menu]\nファイル=New file\n");
    user->getOrCreateValue("Translate", "Language").setText("");
    TranslateService service(folder.widePath("lang"));
    service.registerLanguageFile(folder.widePath("drop/English.tvl2"));
    EXPECT_EQ(service.getLanguageName(), u"English");
    // The new table is in use at once, with no menu build in between.
    EXPECT_EQ(std::u16string(menu(service, u"ファイル")), u"New file");
    EXPECT_EQ(folder.read("lang/English.tvl2"), "[Menu]\nファイル=New file\n");

    // Dropping the installed file itself keeps it.
    service.registerLanguageFile(folder.widePath("lang/English.tvl2"));
    EXPECT_EQ(folder.read("lang/English.tvl2"), "[Menu]\nファイル=New file\n");

    // A failed registration leaves the earlier selection standing.
    EXPECT_THROW(service.registerLanguageFile(folder.widePath("drop/None.tvl2")), std::runtime_error);
    EXPECT_EQ(service.getLanguageName(), u"English");
}

// A box's text: the whole text's translation, else its first line's with the lines from
// outside (a file's path, why) kept as they are.
TEST_F(TranslateServiceTest, MessagesTranslateWholeOrByTheirFirstLine)
{
    user->getOrCreateValue("Translate", "Language").setText("English");
    System::ServiceHolder<TranslateService> holder(folder.widePath("lang"));
    ASSERT_TRUE(TranslateService::isActive());
    // The second case is not in the table as a whole, so its first line, ファイル, is looked up in the
    // message group and the path is appended unchanged. In the third, both lines after the first
    // stay as they are.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"ファイル", u"Message file"},
        {u"ファイル\n/tmp/a b.zzz", u"Message file\n/tmp/a b.zzz"},
        {u"ファイル\n/tmp/x.tvp2\nnot a project file.", u"Message file\n/tmp/x.tvp2\nnot a project file."},
        {u"未知\n/tmp/x", u"未知\n/tmp/x"},
        {u"", u""},
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(Translate::translateMessage(text), shown);
}

// Qt's own texts (a dialog's standard buttons) follow the language: Japanese with the
// built-in texts, the language file's language, English where Qt's own are.
TEST_F(TranslateServiceTest, QtsOwnTextsFollowTheLanguage)
{
    folder.write("lang/Deutsch.tvl2", "[Menu]\nファイル=Datei\n");
    // Stores an empty language rather than none: with no stored value the user's locale would
    // choose, and this test does not set one.
    user->getOrCreateValue("Translate", "Language").setText("");
    // Builds a new box on each call, so the button gets its text under the language in force at
    // that moment.
    auto cancel = [] {
        QDialogButtonBox box(QDialogButtonBox::Cancel);
        return box.button(QDialogButtonBox::Cancel)->text().toStdString();
    };
    TranslateService service(folder.widePath("lang"));
    EXPECT_EQ(cancel(), "キャンセル");
    service.setLanguageName(u"Deutsch");
    service.buildLanguageMenu();
    // The Deutsch file has no entry for this button, so the word comes from Qt's own German
    // translation, chosen by the file's name.
    EXPECT_EQ(cancel(), "Abbrechen");
    service.setLanguageName(u"English");
    service.buildLanguageMenu();
    EXPECT_EQ(cancel(), "Cancel");
    service.setLanguageName(u"");
    service.buildLanguageMenu();
    EXPECT_EQ(cancel(), "キャンセル");
}
