#include "effect/object/InputNotice.h"

#include "edit/EditService.h"
#include "system/EventPost.h"
#include "system/TranslateService.h"

namespace Effect::InputNotice {

void postUnsupportedFile()
{
    const char16_t* text = u"このファイルには対応していません";
    if (Translate::TranslateService::isActive())
        text = Translate::TranslateService::get()->translate(Translate::TranslateService::Message, text);
    Event::postError(text);
}

void showToolTip(const std::u16string& text)
{
    auto* edit = Edit::EditService::get();
    if (edit && edit->hooks.showToolTip)
        edit->hooks.showToolTip(text);
}

} // namespace Effect::InputNotice
