/*
 * Loads the scripted input of an automation run and hands it out. The first call of instance reads
 * the file named by the environment variable and gives its text to parse, which sorts the array's
 * entries into main window steps, kept in file order, and dialog answers, each with a taken flag.
 * The helpers turn JSON values into plain fields and throw on a wrong type, which parse catches
 * once for the whole text. Later take marks answers as used, so the shared instance changes while
 * the run goes on.
 */
#include "platform/ui/AutomationAnswers.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <stdexcept>

#include "platform/os/LogHook.h"
#include "platform/ui/Application.h"

namespace Platform {
namespace {

constexpr const char* kPlace = "Platform::AutomationAnswers";

std::u16string wide(const QString& s) { return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size())); }

// Unwinds from the nested helpers to parse, whose catch logs the text and discards the whole
// input.
[[noreturn]] void malformed(const std::string& what) { throw std::runtime_error(what); }

QString stringOf(const QJsonValue& v, const char* what)
{
    if (!v.isString())
        malformed(std::string(what) + " is not a text");
    return v.toString();
}

bool boolOf(const QJsonValue& v, const char* what)
{
    if (!v.isBool())
        malformed(std::string(what) + " is not true or false");
    return v.toBool();
}

// An empty array is refused too, so a step read through here has at least one label.
std::vector<std::u16string> labelsOf(const QJsonValue& v, const char* what)
{
    if (!v.isArray() || v.toArray().isEmpty())
        malformed(std::string(what) + " is not a list of labels");
    std::vector<std::u16string> labels;
    for (const QJsonValue& label : v.toArray())
        labels.push_back(wide(stringOf(label, what)));
    return labels;
}

AutomationListOp listOpOf(const QJsonValue& v)
{
    if (!v.isObject())
        malformed("a list operation is not an object");
    const QJsonObject o = v.toObject();
    AutomationListOp op;
    // toInt falls back to -1 for a value that is not a whole number, so such a line counts as not
    // given; it does not make the file malformed as a wrong text does.
    if (o.contains("line"))
        op.line = o.value("line").toInt(-1);
    if (o.contains("set"))
        op.set = wide(stringOf(o.value("set"), "set"));
    if (o.contains("type"))
        op.type = wide(stringOf(o.value("type"), "type"));
    if (o.contains("edit"))
        op.edit = boolOf(o.value("edit"), "edit");
    if (o.contains("key"))
        op.key = wide(stringOf(o.value("key"), "key"));
    if (o.contains("check"))
        op.check = boolOf(o.value("check"), "check");
    if (o.contains("menu"))
        op.menu = wide(stringOf(o.value("menu"), "menu"));
    if (o.contains("sort"))
        op.sort = o.value("sort").toInt(-1);
    if (o.contains("scroll"))
        op.scroll = o.value("scroll").toInt(0);
    return op;
}

AutomationAnswer answerOf(const QJsonObject& o)
{
    AutomationAnswer a;
    a.dialog = wide(stringOf(o.value("dialog"), "dialog"));
    if (o.contains("rows")) {
        if (!o.value("rows").isObject())
            malformed("rows is not an object");
        const QJsonObject rows = o.value("rows").toObject();
        // QJsonObject keeps its keys sorted, so the rows come in the order of their labels and not
        // in the order written in the file.
        for (auto it = rows.begin(); it != rows.end(); ++it)
            a.rows.emplace_back(wide(it.key()), wide(stringOf(it.value(), "a row")));
    }
    if (o.contains("list")) {
        if (!o.value("list").isArray())
            malformed("list is not a list");
        for (const QJsonValue& op : o.value("list").toArray())
            a.list.push_back(listOpOf(op));
    }
    if (o.contains("button"))
        a.button = wide(stringOf(o.value("button"), "button"));
    if (o.contains("path"))
        a.path = wide(stringOf(o.value("path"), "path"));
    if (o.contains("press"))
        a.press = wide(stringOf(o.value("press"), "press"));
    return a;
}

} // namespace

AutomationAnswers& AutomationAnswers::instance()
{
    // The initializer runs once, on the first call, so the environment variable and the file must
    // be in place before that; later changes to either are not seen.
    static AutomationAnswers answers = [] {
        AutomationAnswers a;
        const char* file = std::getenv("TARVOK2_AUTOMATION_ANSWERS");
        if (!Application::automationMode() || !file || !*file)
            return a;
        QFile in(QString::fromUtf8(file));
        if (!in.open(QIODevice::ReadOnly)) {
            log(4, kPlace, std::string("automation answers not read : ") + file);
            return a;
        }
        a.parse(in.readAll().toStdString());
        return a;
    }();
    return answers;
}

bool AutomationAnswers::parse(const std::string& json)
{
    // Both lists are filled apart from the members, so an entry that fails halfway through the
    // array leaves no partial script behind.
    std::vector<AutomationStep> steps;
    std::vector<std::pair<AutomationAnswer, bool>> list;
    try {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
        if (error.error != QJsonParseError::NoError)
            malformed(error.errorString().toStdString());
        if (!document.isArray())
            malformed("the answers are not a list");
        for (const QJsonValue& entry : document.array()) {
            if (!entry.isObject())
                malformed("an entry is not an object");
            const QJsonObject o = entry.toObject();
            // The first matching key decides: an entry with both dialog and menu is an answer, and
            // its menu is not read.
            if (o.contains("dialog")) {
                list.emplace_back(answerOf(o), false);
            } else if (o.contains("menu")) {
                steps.push_back({AutomationStep::Kind::Menu, labelsOf(o.value("menu"), "menu"), {}});
            } else if (o.contains("show")) {
                steps.push_back({AutomationStep::Kind::Show, labelsOf(o.value("show"), "show"), {}});
            } else if (o.contains("drop")) {
                steps.push_back({AutomationStep::Kind::Drop, labelsOf(o.value("drop"), "drop"), {}});
            } else if (o.contains("key")) {
                steps.push_back({AutomationStep::Kind::Key, {}, wide(stringOf(o.value("key"), "key"))});
            } else {
                malformed("an entry is neither a step nor an answer");
            }
        }
    } catch (const std::exception& e) {
        log(4, kPlace, std::string("automation answers malformed, ignored : ") + e.what());
        // A failed parse also drops what an earlier successful one had loaded.
        stepList.clear();
        answers.clear();
        return false;
    }
    stepList = std::move(steps);
    answers = std::move(list);
    return true;
}

std::optional<AutomationAnswer> AutomationAnswers::take(const std::u16string& title,
    const std::function<bool(const AutomationAnswer&)>& accepts)
{
    // Entries are searched in file order and stay in the list once taken, so two answers with the
    // same title serve two dialogs in turn. The flag also means that empty() stays false after the
    // last answer is used.
    for (auto& [answer, taken] : answers)
        if (!taken && answer.dialog == title && (!accepts || accepts(answer))) {
            taken = true;
            return answer;
        }
    return std::nullopt;
}

} // namespace Platform
