#include "platform/draw/SvgImage.h"

#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "platform/draw/QtDraw.h"

namespace Platform {

struct SvgImage::Document {
    struct Node {
        enum class Kind { Element, Text, CData };
        Kind kind = Kind::Element;
        QString name;                                   // element name or text
        std::vector<std::pair<QString, QString>> attributes;
        std::vector<Node> children;

        QString* attribute(const QString& key)
        {
            for (auto& [k, v] : attributes)
                if (k == key)
                    return &v;
            return nullptr;
        }
        const QString* attribute(const QString& key) const { return const_cast<Node*>(this)->attribute(key); }
        void setAttribute(const QString& key, const QString& value)
        {
            if (QString* v = attribute(key))
                *v = value;
            else
                attributes.emplace_back(key, value);
        }
    };
    Node root;
};

namespace {

using Node = SvgImage::Document::Node;

[[noreturn]] void refuse(const char* why) { throw SvgRefused(why); }

// A reference is kept inside the document when it points to an element of it or carries
// its data inline.
bool isInternalReference(QString value)
{
    value = value.trimmed();
    if (value.startsWith('\'') || value.startsWith('"'))
        value = value.mid(1);
    return value.isEmpty() || value.startsWith('#') || value.startsWith("data:", Qt::CaseInsensitive);
}

void checkText(const QString& text)
{
    if (text.contains("@import", Qt::CaseInsensitive))
        refuse("SVG document imports an external style sheet.");
    for (qsizetype at = text.indexOf("url(", 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf("url(", at + 4, Qt::CaseInsensitive)) {
        if (!isInternalReference(text.mid(at + 4)))
            refuse("SVG document refers to an external file.");
    }
}

void checkAttribute(const QString& name, const QString& value)
{
    if ((name == "href" || name.endsWith(":href")) && !isInternalReference(value))
        refuse("SVG document refers to an external file.");
    checkText(value);
}

// Every declared entity's full expansion must stay small, and none may come from outside.
// The result maps each entity to the characters it expands to.
std::map<QString, size_t> checkEntities(const QXmlStreamEntityDeclarations& declarations)
{
    std::map<QString, QString> values;
    for (const auto& entity : declarations) {
        if (!entity.systemId().isEmpty() || !entity.publicId().isEmpty())
            refuse("SVG document declares an external entity.");
        values[entity.name().toString()] = entity.value().toString();
    }
    std::map<QString, size_t> sizes;
    std::set<QString> open;
    size_t total = 0;
    std::function<size_t(const QString&)> expand = [&](const QString& name) -> size_t {
        if (auto found = sizes.find(name); found != sizes.end())
            return found->second;
        if (!open.insert(name).second)
            refuse("SVG document declares a recursive entity.");
        const QString& value = values[name];
        size_t size = 0;
        for (qsizetype i = 0; i < value.size(); ++i) {
            if (value[i] == '&') {
                qsizetype end = value.indexOf(';', i);
                if (end > i + 1) {
                    QString inner = value.mid(i + 1, end - i - 1);
                    if (values.count(inner)) {
                        size += expand(inner);
                        if (size > SvgImage::kMaxEntityExpansion)
                            refuse("SVG document declares an entity expansion that is too large.");
                        i = end;
                        continue;
                    }
                }
            }
            ++size;
        }
        open.erase(name);
        sizes[name] = size;
        return size;
    };
    for (const auto& [name, value] : values) {
        total += expand(name);
        if (total > SvgImage::kMaxEntityExpansion)
            refuse("SVG document declares an entity expansion that is too large.");
    }
    return sizes;
}

// The text of the document as far as references go: UTF-16 and UTF-32 decoded, anything
// else byte for byte, which keeps the ASCII of every encoding an XML file may declare.
QString referenceText(const QByteArray& bytes)
{
    const std::optional<QStringConverter::Encoding> wide = [&]() -> std::optional<QStringConverter::Encoding> {
        if (auto found = QStringConverter::encodingForData(bytes); found && *found != QStringConverter::Utf8)
            return found;
        // Without a byte-order mark a wide document shows itself by the zeros around "<".
        if (bytes.startsWith(QByteArray("<\0?\0", 4)) || bytes.startsWith(QByteArray("<\0\0\0", 4)))
            return bytes.startsWith(QByteArray("<\0\0\0", 4)) ? QStringConverter::Utf32LE : QStringConverter::Utf16LE;
        if (bytes.startsWith(QByteArray("\0<\0?", 4)))
            return QStringConverter::Utf16BE;
        if (bytes.startsWith(QByteArray("\0\0\0<", 4)))
            return QStringConverter::Utf32BE;
        return std::nullopt;
    }();
    if (wide) {
        QStringDecoder decoder(*wide);
        return decoder.decode(bytes);
    }
    return QString::fromLatin1(bytes);
}

// A document may reference a small entity any number of times: 2,000 references to one of
// 60,000 characters are 120 million characters to parse, keep and draw. Every reference in
// the document counts what it expands to, a name the declarations lack (or that reads
// differently in this byte-for-byte view) as the largest entity, and the whole must stay
// within the bound before the body is read. References inside comments, the declarations
// or CDATA count too, which only errs on the safe side.
void checkReferences(const QByteArray& bytes, const std::map<QString, size_t>& sizes)
{
    if (sizes.empty())
        return;
    size_t largest = 0;
    for (const auto& [name, size] : sizes)
        largest = std::max(largest, size);
    const QString text = referenceText(bytes);
    constexpr qsizetype kLongestName = 1024;
    size_t total = 0;
    for (qsizetype at = text.indexOf('&'); at >= 0; at = text.indexOf('&', at + 1)) {
        // The name runs to the ';' within reach; without one nearby this is no reference.
        const QStringView rest = QStringView(text).mid(at + 1, kLongestName + 1);
        const qsizetype length = rest.indexOf(';');
        if (length < 0)
            continue;
        const QStringView name = rest.first(length);
        if (name.isEmpty() || name.startsWith('#'))
            continue;
        if (std::any_of(name.begin(), name.end(), [](QChar c) { return c.isSpace() || QStringView(u"&<>\"'").contains(c); }))
            continue;
        if (name == u"lt" || name == u"gt" || name == u"amp" || name == u"quot" || name == u"apos")
            continue;
        const auto found = sizes.find(name.toString());
        total += found != sizes.end() ? found->second : largest;
        if (total > SvgImage::kMaxReferencedExpansion)
            refuse("SVG document expands its entities too often.");
    }
}

Node parse(const QByteArray& bytes)
{
    QXmlStreamReader reader(bytes);
    reader.setNamespaceProcessing(false);
    reader.setEntityExpansionLimit(static_cast<int>(SvgImage::kMaxEntityExpansion));
    Node root;
    std::vector<Node*> stack;
    bool hasRoot = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            checkReferences(bytes, checkEntities(reader.entityDeclarations()));
            break;
        case QXmlStreamReader::ProcessingInstruction:
            if (reader.processingInstructionTarget().compare(QLatin1String("xml-stylesheet"), Qt::CaseInsensitive) == 0)
                refuse("SVG document imports an external style sheet.");
            break;
        case QXmlStreamReader::StartElement: {
            if (static_cast<int>(stack.size()) >= SvgImage::kMaxDepth)
                refuse("SVG document is nested too deeply.");
            Node* node;
            if (stack.empty()) {
                if (hasRoot)
                    refuse("SVG document is malformed.");
                hasRoot = true;
                node = &root;
            } else {
                stack.back()->children.emplace_back();
                node = &stack.back()->children.back();
            }
            node->name = reader.qualifiedName().toString();
            for (const QXmlStreamAttribute& a : reader.attributes()) {
                checkAttribute(a.qualifiedName().toString(), a.value().toString());
                node->attributes.emplace_back(a.qualifiedName().toString(), a.value().toString());
            }
            stack.push_back(node);
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!stack.empty())
                stack.pop_back();
            break;
        case QXmlStreamReader::Characters:
            if (!stack.empty()) {
                Node text;
                text.kind = reader.isCDATA() ? Node::Kind::CData : Node::Kind::Text;
                text.name = reader.text().toString();
                if (stack.back()->name.endsWith("style"))
                    checkText(text.name);
                stack.back()->children.push_back(std::move(text));
            }
            break;
        default:
            break;
        }
    }
    if (reader.hasError()) {
        if (reader.error() == QXmlStreamReader::NotWellFormedError
            && reader.errorString().contains("entit", Qt::CaseInsensitive))
            refuse("SVG document declares an entity expansion that is too large.");
        refuse("SVG document is malformed.");
    }
    if (!hasRoot || root.name.section(':', -1) != "svg")
        refuse("SVG document has no svg root element.");
    return root;
}

// The fill an element gives itself: its fill attribute, or a fill inside its style.
struct FillRef {
    QString* attribute = nullptr;   // the fill attribute's value
    QString* style = nullptr;       // the style attribute holding "fill:"
    qsizetype start = 0, length = 0;
    QString value;
};

std::optional<FillRef> findFill(Node& node)
{
    if (QString* style = node.attribute("style")) {
        static const QRegularExpression fillProperty(R"((?:^|;)\s*fill\s*:\s*([^;]*))");
        QRegularExpressionMatch m = fillProperty.match(*style);
        if (m.hasMatch()) {
            return FillRef{nullptr, style, m.capturedStart(1), m.capturedLength(1), m.captured(1).trimmed()};
        }
    }
    if (QString* fill = node.attribute("fill"))
        return FillRef{fill, nullptr, 0, 0, fill->trimmed()};
    return std::nullopt;
}

std::optional<QColor> parseColor(const QString& value)
{
    QString v = value.trimmed();
    if (v.isEmpty() || v == "none" || v.startsWith("url(") || v == "currentColor" || v == "inherit")
        return std::nullopt;
    static const QRegularExpression rgb(R"(^rgba?\(\s*([0-9.]+)(%?)\s*,\s*([0-9.]+)(%?)\s*,\s*([0-9.]+)(%?)\s*(?:,\s*([0-9.]+)\s*)?\)$)");
    QRegularExpressionMatch m = rgb.match(v);
    if (m.hasMatch()) {
        auto channel = [&](int i) {
            double x = m.captured(i).toDouble();
            return std::clamp(m.captured(i + 1).isEmpty() ? x / 255.0 : x / 100.0, 0.0, 1.0);
        };
        double alpha = m.captured(7).isEmpty() ? 1.0 : std::clamp(m.captured(7).toDouble(), 0.0, 1.0);
        return QColor::fromRgbF(channel(1), channel(3), channel(5), alpha);
    }
    QColor color = QColor::fromString(v);
    if (!color.isValid())
        return std::nullopt;
    return color;
}

void setFill(FillRef& ref, const QString& value)
{
    if (ref.attribute)
        *ref.attribute = value;
    else
        ref.style->replace(ref.start, ref.length, value);
}

// The found colour starts as clear black, so black fills leave it clear: shapes without a
// fill of their own are black as well and belong to the same colour. A black fill still
// counts as found, so that black and red after it make the document coloured.
bool checkMonochrome(Node& node, QColor& found, bool& blackFound)
{
    if (node.kind != Node::Kind::Element)
        return true;
    if (auto fill = findFill(node)) {
        if (auto color = parseColor(fill->value)) {
            const bool same = color->red() == found.red() && color->green() == found.green()
                && color->blue() == found.blue();
            if (!same) {
                if (blackFound || found.alphaF() > 0.0f)
                    return false;
                found = *color;
            } else if (found.alphaF() <= 0.0f && found.red() == 0 && found.green() == 0 && found.blue() == 0) {
                blackFound = true;
            }
        }
    }
    for (Node& child : node.children)
        if (!checkMonochrome(child, found, blackFound))
            return false;
    return true;
}

// A colour as a paint value: "#rrggbb" when opaque.
QString colorValue(const QColor& c)
{
    return c.alpha() == 255 ? c.name(QColor::HexRgb)
                            : QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

void recolorNode(Node& node, const QColor& rgb)
{
    if (node.kind != Node::Kind::Element)
        return;
    if (auto fill = findFill(node)) {
        if (auto color = parseColor(fill->value)) {
            QColor c = rgb;
            c.setAlphaF(color->alphaF());
            setFill(*fill, colorValue(c));
        }
    }
    for (Node& child : node.children)
        recolorNode(child, rgb);
}

void write(QXmlStreamWriter& out, const Node& node)
{
    switch (node.kind) {
    case Node::Kind::Text:
        out.writeCharacters(node.name);
        return;
    case Node::Kind::CData:
        out.writeCDATA(node.name);
        return;
    case Node::Kind::Element:
        break;
    }
    out.writeStartElement(node.name);
    for (const auto& [key, value] : node.attributes)
        out.writeAttribute(key, value);
    for (const Node& child : node.children)
        write(out, child);
    out.writeEndElement();
}

void loadRenderer(QSvgRenderer& renderer, const Node& root)
{
    QByteArray bytes;
    QXmlStreamWriter out(&bytes);
    out.writeStartDocument();
    write(out, root);
    out.writeEndDocument();
    if (!renderer.load(bytes) || !renderer.isValid())
        throw SvgRefused("SVG document cannot be drawn.");
}

// The closing parenthesis of the one opened just before start; -1 when it is not closed.
qsizetype closingParenthesis(const QString& text, qsizetype start)
{
    int depth = 1;
    for (qsizetype i = start; i < text.size(); ++i) {
        if (text[i] == '(')
            ++depth;
        else if (text[i] == ')' && --depth == 0)
            return i;
    }
    return -1;
}

struct ColorSource {
    const std::vector<DrawColor>& palette;
    QString context;
    bool contextUsed = false;
};

// Replaces each "var(...)" by the palette colour it names, else by its fallback (itself
// resolved in turn); a variable the palette lacks and without a fallback is black, as an
// unset paint is.
void resolveValue(QString& value, ColorSource& source)
{
    static const QRegularExpression variable(R"(^\s*--color([0-9]{1,5})\s*(?:,(.*))?$)",
        QRegularExpression::DotMatchesEverythingOption);
    for (qsizetype at = value.indexOf("var("); at >= 0; at = value.indexOf("var(", at)) {
        const qsizetype close = closingParenthesis(value, at + 4);
        if (close < 0)
            break;
        const QString inner = value.mid(at + 4, close - at - 4);
        QString replacement;
        const QRegularExpressionMatch m = variable.match(inner);
        const qsizetype comma = inner.indexOf(',');
        if (m.hasMatch() && m.captured(1).toULongLong() < source.palette.size())
            replacement = colorValue(toQColor(source.palette[m.captured(1).toULongLong()]));
        else if (comma >= 0)
            replacement = inner.mid(comma + 1).trimmed();
        else
            replacement = QStringLiteral("#000000");
        // Each step removes one "var(" and adds none (colour texts hold none), so the scan ends.
        value.replace(at, close + 1 - at, replacement);
    }
    for (const char* paint : {"context-fill", "context-stroke"}) {
        if (value.contains(QLatin1String(paint))) {
            value.replace(QLatin1String(paint), source.context);
            source.contextUsed = true;
        }
    }
}

void resolveNode(Node& node, ColorSource& source)
{
    if (node.kind != Node::Kind::Element)
        return;
    for (auto& [key, value] : node.attributes)
        resolveValue(value, source);
    const bool style = node.name.endsWith("style");
    for (Node& child : node.children) {
        if (child.kind == Node::Kind::Element)
            resolveNode(child, source);
        else if (style)
            resolveValue(child.name, source);
    }
}

// A viewBox value: four numbers apart by spaces or commas, width and height above 0.
std::optional<QRectF> parseViewBox(const QString& value)
{
    static const QRegularExpression separators(R"([\s,]+)");
    const QStringList parts = value.trimmed().split(separators, Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return std::nullopt;
    double numbers[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toDouble(&ok);
        if (!ok || !std::isfinite(numbers[i]))
            return std::nullopt;
    }
    if (!(numbers[2] > 0.0 && numbers[3] > 0.0))
        return std::nullopt;
    return QRectF(numbers[0], numbers[1], numbers[2], numbers[3]);
}

// Where the view box goes in the viewport by the root's preserveAspectRatio.
QRectF placeViewBox(const QRectF& viewBox, const QRectF& viewport, const QString& preserveAspectRatio)
{
    // "[defer] <align> [meet | slice]"; a value that does not read is the default,
    // xMidYMid meet.
    const QStringList words = preserveAspectRatio.simplified().split(' ', Qt::SkipEmptyParts);
    qsizetype at = !words.isEmpty() && words[0] == "defer" ? 1 : 0;
    QString align = "xMidYMid";
    bool slice = false;
    static const QRegularExpression alignment("^(none|x(Min|Mid|Max)Y(Min|Mid|Max))$");
    if (at < words.size() && alignment.match(words[at]).hasMatch()) {
        const bool lastWord = at + 1 == words.size();
        const bool meetOrSlice = at + 2 == words.size() && (words[at + 1] == "meet" || words[at + 1] == "slice");
        if (lastWord || meetOrSlice) {
            align = words[at];
            slice = meetOrSlice && words[at + 1] == "slice";
        }
    }
    if (align == "none")
        return viewport;
    const double sx = viewport.width() / viewBox.width(), sy = viewport.height() / viewBox.height();
    const double scale = slice ? std::max(sx, sy) : std::min(sx, sy);
    const double w = viewBox.width() * scale, h = viewBox.height() * scale;
    auto offset = [](const QStringView part, double free) {
        return part == u"Min" ? 0.0 : part == u"Max" ? free : free * 0.5;
    };
    const double x = viewport.left() + offset(QStringView(align).mid(1, 3), viewport.width() - w);
    const double y = viewport.top() + offset(QStringView(align).mid(5, 3), viewport.height() - h);
    return QRectF(x, y, w, h);
}

} // namespace

SvgImage::SvgImage(std::unique_ptr<Document> doc) : document(std::move(doc))
{
    QColor found(0, 0, 0, 0);
    bool blackFound = false;
    monochrome = checkMonochrome(document->root, found, blackFound);
    // A coloured document keeps black as the colour of its unfilled shapes.
    foundClear = monochrome && found.alphaF() <= 0.0f;
    sized = document->root.attribute("width") || document->root.attribute("height");
}

SvgImage::~SvgImage() = default;
SvgImage::SvgImage(SvgImage&&) noexcept = default;
SvgImage& SvgImage::operator=(SvgImage&&) noexcept = default;

SvgImage SvgImage::load(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        throw SvgRefused("SVG file cannot be opened.");
    if (file.size() > static_cast<qint64>(kMaxFileBytes))
        throw SvgRefused("SVG file is too large.");
    QByteArray bytes = file.read(static_cast<qint64>(kMaxFileBytes) + 1);
    return fromBytes(bytes.toStdString());
}

SvgImage SvgImage::fromBytes(const std::string& bytes)
{
    if (bytes.size() > kMaxFileBytes)
        throw SvgRefused("SVG file is too large.");
    auto document = std::make_unique<Document>();
    document->root = parse(QByteArray::fromStdString(bytes));
    return SvgImage(std::move(document));
}

void SvgImage::setRootFill(const DrawColor& color)
{
    document->root.setAttribute("fill", toQColor(color).name(QColor::HexRgb));
}

void SvgImage::recolor(const DrawColor& color)
{
    recolorNode(document->root, toQColor(color));
}

void SvgImage::render(Canvas& canvas, int width, int height) const
{
    Node root = document->root;
    // The viewport is the target: a viewBox is fitted into it, else the document's own
    // units are pixels.
    root.setAttribute("width", QString::number(width));
    root.setAttribute("height", QString::number(height));
    const std::optional<QRectF> viewBox = root.attribute("viewBox") ? parseViewBox(*root.attribute("viewBox"))
                                                                     : std::nullopt;
    if (!root.attribute("viewBox"))
        root.setAttribute("viewBox", QStringLiteral("0 0 %1 %2").arg(width).arg(height));
    QSvgRenderer renderer;
    loadRenderer(renderer, root);
    QPainter painter(&canvas.impl().image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF viewport(0, 0, width, height);
    if (!viewBox) {
        renderer.setAspectRatioMode(Qt::KeepAspectRatio);
        renderer.render(&painter, viewport);
        return;
    }
    // The renderer would centre every view box; the document's own preserveAspectRatio
    // places it (stretched, or fitted or cut at either end).
    const QString* aspect = root.attribute("preserveAspectRatio");
    renderer.setAspectRatioMode(Qt::IgnoreAspectRatio);
    painter.setClipRect(viewport);
    renderer.render(&painter, placeViewBox(*viewBox, viewport, aspect ? *aspect : QString()));
}

void SvgImage::resolveColors(const std::vector<DrawColor>& palette, const DrawColor& context)
{
    ColorSource source{palette, colorValue(toQColor(context))};
    resolveNode(document->root, source);
    contextUsed = contextUsed || source.contextUsed;
}

bool SvgImage::usesContextColor() const { return contextUsed; }

std::optional<std::pair<Canvas, DrawRect>> SvgImage::renderElement(const std::string& id, double scale) const
{
    QSvgRenderer renderer;
    loadRenderer(renderer, document->root);
    const QString element = QString::fromStdString(id);
    if (!renderer.elementExists(element))
        return std::nullopt;
    const QRectF bounds = renderer.boundsOnElement(element);
    const double width = bounds.width() * scale, height = bounds.height() * scale;
    if (!(width > 0.0 && height > 0.0 && width <= Canvas::kMaxSide && height <= Canvas::kMaxSide)
        || !std::isfinite(bounds.left() * scale) || !std::isfinite(bounds.top() * scale))
        return std::nullopt;
    Canvas image(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)), CanvasFormat::Bgra8);
    {
        QPainter painter(&image.impl().image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        renderer.render(&painter, element, QRectF(0, 0, width, height));
    }
    const float left = static_cast<float>(bounds.left() * scale), top = static_cast<float>(bounds.top() * scale);
    const DrawRect box{left, top, left + static_cast<float>(image.width()), top + static_cast<float>(image.height())};
    return std::make_pair(std::move(image), box);
}

} // namespace Platform
