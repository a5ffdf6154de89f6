#include "platform/os/NameCompare.h"

#include <QCollator>
#include <QLocale>
#include <QString>
#include <mutex>

namespace Platform {
namespace {

QCollator makeCollator()
{
    // The "C" locale collates by code unit only, without numbers; names then sort as in
    // English.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setIgnorePunctuation(true);
    return collator;
}

// Width folded by compatibility normalisation, katakana folded to hiragana.
QString foldName(std::u16string_view name)
{
    QString text = QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size()))
                       .normalized(QString::NormalizationForm_KC);
    for (QChar& c : text) {
        char16_t u = c.unicode();
        if (u >= 0x30A1 && u <= 0x30F6)
            c = QChar(static_cast<char16_t>(u - 0x60));
    }
    return text;
}

// A collator is not safe to share between threads while it sets itself up, so one is used
// at a time. Not one per thread: a thread's object with a destructor is registered under the
// program loader's lock, which a thread loading libraries holds for long (the names of the
// fonts are sorted while the GPU drivers load).
template <class Use>
auto withCollator(Use use)
{
    static const QCollator collator = makeCollator();
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    return use(collator);
}

} // namespace

int compareName(std::u16string_view a, std::u16string_view b)
{
    const QString first = foldName(a), second = foldName(b);
    const int result = withCollator([&](const QCollator& collator) { return collator.compare(first, second); });
    return (result > 0) - (result < 0);
}

QCollatorSortKey nameSortKey(std::u16string_view name)
{
    const QString folded = foldName(name);
    return withCollator([&](const QCollator& collator) { return collator.sortKey(folded); });
}

} // namespace Platform
