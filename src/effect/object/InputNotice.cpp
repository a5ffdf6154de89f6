#include "effect/object/InputNotice.h"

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

} // namespace Effect::InputNotice
