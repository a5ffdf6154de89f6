/*
 * Turns a language name into a locale and installs Qt's matching qtbase translation in the
 * application. Each switch first removes the translator of the one before, so when the new
 * language is English, unknown or fails to load, Qt's texts fall back to English and not to the
 * previous language. The translator in use is owned by installed().
 */
#include "platform/ui/ToolkitLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>
#include <memory>

#include "platform/os/LogHook.h"

namespace Platform {
namespace {

QString toQString(const std::u16string& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

// The language of a name, by its English or its own name; C when none.
QLocale::Language languageNamed(const QString& name)
{
    for (int l = QLocale::C + 1; l <= QLocale::LastLanguage; ++l) {
        const auto language = static_cast<QLocale::Language>(l);
        if (QLocale::languageToString(language).compare(name, Qt::CaseInsensitive) == 0)
            return language;
        const QLocale locale(language);
        // For a language it has no data on, QLocale falls back to another locale, whose native
        // name would then be matched to the wrong language; the comparison of the languages rules
        // that out.
        if (locale.language() == language && locale.nativeLanguageName().compare(name, Qt::CaseInsensitive) == 0)
            return language;
    }
    return QLocale::C;
}

std::unique_ptr<QTranslator>& installed()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

} // namespace

std::string toolkitLocaleOf(const std::u16string& languageName)
{
    const QString name = toQString(languageName).trimmed();
    if (name.isEmpty())
        return QLocale(QLocale::Japanese).name().toStdString();
    // A locale name: letters, digits, "_" and "-" only (QLocale reads "English" as C).
    static const QRegularExpression code(QStringLiteral("^[A-Za-z]{2,3}([_-][A-Za-z0-9]+)*$"));
    // "pt_BR" fits the pattern, "German" does not, as its first part is longer than three letters.
    // A short word that QLocale does not know reads as C and goes on to the search by name.
    if (code.match(name).hasMatch()) {
        const QLocale locale(name);
        if (locale.language() != QLocale::C)
            return locale.name().toStdString();
    }
    QLocale::Language language = languageNamed(name);
    // "English (UK)" matches no language as a whole, so its first word, "English", is tried alone.
    if (language == QLocale::C)
        language = languageNamed(name.section(QLatin1Char(' '), 0, 0));
    return language == QLocale::C ? std::string() : QLocale(language).name().toStdString();
}

bool useToolkitLanguage(const std::u16string& languageName)
{
    auto* application = QCoreApplication::instance();
    if (!application)
        return true;
    if (auto& old = installed()) {
        QCoreApplication::removeTranslator(old.get());
        old.reset();
    }
    const std::string locale = toolkitLocaleOf(languageName);
    // Qt's own texts are English: an English program needs no translation.
    if (locale.empty() || locale.rfind("en", 0) == 0)
        return true;
    auto translator = std::make_unique<QTranslator>();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QLocale(QString::fromStdString(locale)), QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        log(3, "Platform::useToolkitLanguage",
            "no Qt translation for " + locale + " in " + folder.toStdString() + "; Qt's dialogs stay in English");
        return false;
    }
    // The application keeps only the bare pointer, so the translator must live on in installed();
    // moving the unique_ptr leaves its address unchanged.
    QCoreApplication::installTranslator(translator.get());
    installed() = std::move(translator);
    return true;
}

} // namespace Platform
