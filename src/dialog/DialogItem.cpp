/*
 * Gives dialog rows their common ground: translated texts, control creation, conversion of typed
 * numbers and the report of a refused value. The range checks read a field's text, convert it
 * through parseInteger or parseNumber and, on failure, end in refuse, which records the message in
 * lastRefusal and then shows a tooltip. The base create, submit and update only throw, so a row
 * must override those that its dialog calls.
 */
#include "dialog/DialogItem.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "system/Exception.h"
#include "system/SettingService.h"
#include "system/StyleMetrics.h"
#include "system/Text.h"
#include "system/MessageText.h"
#include "system/TranslateService.h"
#include "window/ToolTips.h"

namespace Dialog {
namespace {

// Falls back to the text as given when it is empty, when translation is inactive or when translate
// gives null, so a caller can show the result without a check.
std::u16string translated(Translate::TranslateService::Table table, const std::u16string& text)
{
    if (text.empty() || !Translate::TranslateService::isActive())
        return text;
    auto* service = Translate::TranslateService::get();
    const char16_t* t = service ? service->translate(table, text.c_str()) : nullptr;
    return t ? std::u16string(t) : text;
}

} // namespace

std::u16string dialogText(const std::u16string& text) { return translated(Translate::TranslateService::Dialog, text); }
std::u16string messageText(const std::u16string& text) { return Translate::translateMessage(text); }

void useStyleFont()
{
    auto* settings = Setting::SettingService::get();
    if (!settings)
        return;
    const auto fields = settings->font().findValue("Control").split(",");
    if (fields.empty())
        return;
    // A setting of "19.5,Serif" gives size 19 and family Serif; a size that is not finite is
    // passed on as 0.
    const float size = fields[0].toFloat(0.0f);
    const std::u16string family = fields.size() > 1 ? fields[1].toString() : Setting::defaultFamily;
    // Whole pixels, the fraction cut off (a scaled style gives sizes such as 19.5).
    Platform::DialogHost::setControlFont(family, std::isfinite(size) ? int(std::trunc(size)) : 0);
}

std::u16string cutText(const std::u16string& text, size_t units)
{
    if (text.size() <= units)
        return text;
    // A unit in 0xd800-0xdbff is the first half of a pair. For "a" followed by one pair, a cut at
    // 2 would end on that half, so units drops to 1 and only "a" remains.
    if (units > 0 && text[units - 1] >= 0xd800 && text[units - 1] <= 0xdbff)
        --units;
    return text.substr(0, units);
}

void DialogItem::create(Platform::DialogHost&, int, int, int, int)
{
    throw System::Exception::make("Dialog::DialogItem::create", "not implement.");
}

bool DialogItem::submit() { throw System::Exception::make("Dialog::DialogItem::submit", "not implement."); }

void DialogItem::update() { throw System::Exception::make("Dialog::DialogItem::update", "not implement."); }

std::u16string DialogItem::shownValue() const { return control ? control->text() : std::u16string(); }

void DialogItem::answer(const std::u16string& text)
{
    if (control)
        control->type(text);
}

Platform::DialogControl* DialogItem::createControl(Platform::DialogHost& dialog, Platform::DialogControlKind kind,
    const std::u16string& caption, int32_t id, int x, int y, int w, int h, const Platform::DialogControlStyle& style)
{
    return dialog.createControl(kind, dialogText(caption), id, x, y, w, h, style);
}

// One string shared by all rows; refuse overwrites it, and it keeps its text until the next
// refusal.
std::u16string& DialogItem::lastRefusal()
{
    static std::u16string text;
    return text;
}

void DialogItem::refuse(Platform::DialogControl* field, const std::u16string& caption, const std::u16string& detail)
{
    // Recorded before the null check, so a refusal without a control can still be read from
    // lastRefusal.
    lastRefusal() = messageText(caption) + (detail.empty() ? std::u16string() : u" " + detail);
    if (!field)
        return;
    if (detail.empty()) {
        const Platform::DialogRect r = field->screenGeometry();
        Window::ToolTips::show(r.x, r.bottom() + 1, caption, 3000);
    } else {
        Window::ToolTips::showAtWindow(field->widget(), caption, detail);
    }
}

bool DialogItem::parseInteger(const std::u16string& text, int32_t& value)
{
    const std::string s = System::WideToUtf8(text);
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    // Only an end still at the start counts as no number, so "12abc" gives 12. The int32_t limits
    // are checked as well because long can be wider, and then ERANGE alone would let 3000000000
    // through. On failure value is untouched.
    if (end == s.c_str() || errno == ERANGE || v < std::numeric_limits<int32_t>::min()
        || v > std::numeric_limits<int32_t>::max())
        return false;
    value = int32_t(v);
    return true;
}

bool DialogItem::parseNumber(const std::u16string& text, double& value)
{
    const std::string s = System::WideToUtf8(text);
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (end == s.c_str() || errno == ERANGE)
        return false;
    value = v;
    return true;
}

bool DialogItem::getIntegerText(Platform::DialogControl* edit, int32_t& value, int32_t min, int32_t max)
{
    const std::u16string text = edit ? edit->text() : std::u16string();
    // The conversion writes value before the range is checked: "50" with a range of 1 to 10 stores
    // 50 and returns false, while text that does not parse leaves value alone.
    const bool valid = !text.empty() && parseInteger(text, value) && value >= min && value <= max;
    if (!valid)
        refuse(edit, u"値が不正です", System::formatText("(%d - %d)", min, max));
    return valid;
}

bool DialogItem::getNumberText(Platform::DialogControl* edit, double& value, double min, double max)
{
    std::u16string text = edit ? edit->text() : std::u16string();
    // Trimmed first, so a field of blanks counts as empty. strtod also reads "nan" and "inf" as
    // numbers, which is why NaN is ruled out by name and infinity is left to the bounds.
    System::trimSpace(text);
    const bool valid = !text.empty() && parseNumber(text, value) && !std::isnan(value) && value >= min && value <= max;
    if (!valid)
        refuse(edit, u"値が不正です", System::formatText("(%.16g - %.16g)", min, max));
    return valid;
}

} // namespace Dialog
