// With a language file loaded: what a template dialog translates and what it keeps.
#include "dialog/AviFileSaveDialog.h"
#include "dialog/DialogItemComboBox.h"
#include "dialog/DialogTestSupport.h"
#include "system/Config.h"
#include "system/IniFile.h"
#include "system/Service.h"
#include "system/SettingsTempFolder.h"
#include "system/TranslateService.h"

using namespace DialogTest;

namespace {

// The left side is the text as written in code, the right side the text shown. "Audio" and
// "PCM16bit" have no entry, which is why the first test expects them unchanged in the log.
const char* kLanguage = "[Dialog]\n"
                        "形式=Formats\n"
                        "Video=Picture\n"
                        "RGB24bit=RGB 24\n"
                        "YUY2=YUV 4:2:2\n"
                        "ラベル=Label\n"
                        "[Message]\n"
                        "値が不正です=Invalid value\n";

// The language file and the setting are written before the service is created from the folder.
// Members are destroyed in reverse order, so the service goes first and the folder last.
struct Language {
    Language()
    {
        folder.write("lang/English.tvl2", kLanguage);
        user = System::Config::acquireUserDocument();
        user->clear();
        user->getOrCreateValue("Translate", "Language").setText("English");
        service.emplace(folder.widePath("lang"));
    }
    SettingsTempFolder folder;
    std::shared_ptr<System::IniFile> user;
    std::optional<System::ServiceHolder<Translate::TranslateService>> service;
};

} // namespace

TEST(Translation, TitlesLabelsAndListChoicesAreShownTranslatedButStoredAsWritten)
{
    Language language;
    ASSERT_TRUE(Translate::TranslateService::isActive());
    Dialog::AviFileSaveDialog dialog;
    dialog.title = u"形式";
    std::u16string video = u"RGB24bit", audio = u"PCM16bit";
    LogCapture log;
    // The answer names the dialog, row and choice by their translated texts, yet the variable must
    // receive the untranslated "YUY2".
    answers(R"([{"dialog": "Formats", "rows": {"Picture": "YUV 4:2:2"}}])");
    ASSERT_TRUE(dialog.show(nullptr, video, audio));
    EXPECT_EQ(utf8(video), "YUY2");
    EXPECT_NE(logText(log).find("automation dialog [Formats]\nPicture=RGB 24\nAudio=PCM16bit"), std::string::npos)
        << logText(log);
}

TEST(Translation, AnEditableComboKeepsItsChoicesAndRefusalsGoThroughTheMessageTable)
{
    Language language;
    struct Probe : Dialog::DialogTemplate {
        void onCreated() override { shown = utf8(combo->control->choiceText(0)); }
        Dialog::DialogItemComboBox* combo = nullptr;
        std::string shown;
    } dialog;
    dialog.title = u"T";
    dialog.combo = dialog.add(std::make_unique<Dialog::DialogItemComboBox>(u"ラベル", u""));
    // This text has an entry in the table, so finding it unchanged in the control shows that the
    // choice was not translated.
    dialog.combo->choices = {u"RGB24bit"};
    dialog.addInteger(u"n", 0, 0, 10);
    // 11 is above the maximum of 10. No further answer follows the refusal, so create() returns
    // false.
    answers(R"([{"dialog": "T", "rows": {"n": "11"}}])");
    EXPECT_FALSE(dialog.create());
    EXPECT_EQ(dialog.shown, "RGB24bit");
    // The table holds only the bare message; the range in brackets is no part of the key and
    // follows the translated text.
    EXPECT_EQ(utf8(Dialog::DialogItem::lastRefusal()), "Invalid value (0 - 10)");
}
