/*
 * Builds the wording of the prompt that asks whether a plugin or script file may be used, then
 * hands it to the platform layer, whose answer is returned unchanged. The install flag picks
 * between two sets of texts, for installing a file and for one that was added.
 */
#include "plugin/ConfirmTrustModule.h"

#include "platform/ui/TrustPrompt.h"
#include "system/TranslateService.h"

namespace Dialog {
namespace {

std::u16string translated(const char16_t* text)
{
    // The prompt can appear while no translation service exists; the Japanese source text is then
    // shown as it stands.
    if (const auto* service = Translate::TranslateService::get())
        return service->translate(Translate::TranslateService::Dialog, text);
    return text;
}

} // namespace

bool ConfirmTrustModule::show(const std::u16string& key, const std::u16string& fullPath, bool install)
{
    Platform::TrustPromptTexts texts;
    texts.caption = translated(install ? u"プラグイン・スクリプトのインストール" : u"スクリプト・プラグインの追加");
    texts.warning = translated(install ? u"下記のプラグインまたはスクリプトのファイルをインストールします"
                                       : u"下記のプラグインまたはスクリプトのファイルが追加されています");
    texts.key = key;
    texts.path = fullPath;
    texts.advice1 = translated(u"プラグインやスクリプトは有用ですがマルウェア等のプログラムが含まれるリスクがあります");
    texts.advice2 = translated(u"信頼できる開発元から提供されていることを確認して使用してください");
    texts.note = translated(install ? u"※インストール後にアプリケーションを再起動します"
                                    : u"※使用しない場合はファイルを削除してください");
    texts.accept = translated(u"このプラグイン・スクリプトを信頼して使用する");
    texts.decline = translated(install ? u"インストールしない" : u"使用しない");
    return Platform::showTrustPrompt(texts);
}

} // namespace Dialog
