/*
 * Judges how much an SVG would draw once its <use> references are expanded, and refuses one that
 * exceeds the element budget or refers to itself in a loop. readDocument() flattens the XML into a
 * vector of elements linked by index, checkSvgElementBudget() then resolves the references, and
 * expandedCount() totals the tree. Small files can expand enormously: a group of 10 shapes counts
 * 11, a <use> of it 12, and a group of ten such uses 121.
 */
#include "imglib/SvgBudget.h"

#include <QHash>
#include <QXmlStreamReader>
#include <vector>

#include "imglib/ImgLib.h"

namespace imglib {

namespace {

constexpr std::int32_t kNone = -1;

// One element of the document: its first child and next sibling, and for a
// <use> the element it refers to.
struct Element {
    std::int32_t firstChild = kNone;
    std::int32_t nextSibling = kNone;
    std::int32_t target = kNone;
};

struct Document {
    std::vector<Element> elements;
    QHash<QString, std::int32_t> ids;
    std::vector<std::pair<std::int32_t, QString>> references; // <use> -> the id it names
};

QString referenceOf(const QXmlStreamAttributes& attributes)
{
    // name() is the local name, so xlink:href matches as well as href. "#a" gives "a"; a reference
    // outside the document, or a bare "#", gives an empty string, which readDocument() takes as no
    // reference.
    for (const QXmlStreamAttribute& attribute : attributes)
        if (attribute.name() == QStringLiteral("href") && attribute.value().startsWith(u'#'))
            return attribute.value().mid(1).toString();
    return QString();
}

struct Open {
    std::int32_t element;
    std::int32_t lastChild;
};

// Reads the element tree; false once it holds more elements than the budget.
bool readDocument(const QByteArray& bytes, Document& document)
{
    QXmlStreamReader xml(bytes);
    std::vector<Open> open;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && !open.empty()) {
            open.pop_back();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (document.elements.size() >= kSvgElementBudget)
            return false;
        const auto index = std::int32_t(document.elements.size());
        document.elements.emplace_back();
        if (!open.empty()) {
            // Remembering the last child lets a new one be linked without walking its siblings.
            // This reference into `open` must not be used after the push_back below, which may
            // move the vector.
            Open& parent = open.back();
            if (parent.lastChild == kNone)
                document.elements[std::size_t(parent.element)].firstChild = index;
            else
                document.elements[std::size_t(parent.lastChild)].nextSibling = index;
            parent.lastChild = index;
        }
        open.push_back({ index, kNone });
        const QXmlStreamAttributes attributes = xml.attributes();
        // When an id occurs twice, the later element replaces the earlier.
        if (const QStringView id = attributes.value(QStringLiteral("id")); !id.isEmpty())
            document.ids.insert(id.toString(), index);
        if (xml.name() == QStringLiteral("use"))
            if (QString reference = referenceOf(attributes); !reference.isEmpty())
                document.references.emplace_back(index, std::move(reference));
    }
    return true;
}

// An open element is on the walk's stack; a counted one has its final total in `counts`.
enum class State : std::uint8_t { unseen, open, counted };

struct Frame {
    std::int32_t element;
    std::int32_t nextChild; // the child to count next
    bool targetCounted;
    std::uint64_t count; // so far: the element itself and what is counted below it
};

// Stops at one above the budget, which still reads as too many while keeping nested doubling from
// growing further.
std::uint64_t saturatingSum(std::uint64_t a, std::uint64_t b)
{
    const std::uint64_t sum = a + b;
    return sum > kSvgElementBudget ? kSvgElementBudget + 1 : sum;
}

// Elements drawn for the root, each <use> expanded: a depth-first walk over
// children and references, without recursion (the nesting may be deep),
// each element counted once. kNone for a loop of references.
std::int64_t expandedCount(const Document& document)
{
    const std::vector<Element>& elements = document.elements;
    std::vector<State> state(elements.size(), State::unseen);
    std::vector<std::uint64_t> counts(elements.size(), 0);
    std::vector<Frame> stack { { 0, elements[0].firstChild, false, 1 } };
    state[0] = State::open;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const Element& element = elements[std::size_t(frame.element)];
        std::int32_t next = kNone;
        if (frame.nextChild != kNone) {
            next = frame.nextChild;
            frame.nextChild = elements[std::size_t(next)].nextSibling;
        } else if (!frame.targetCounted) {
            frame.targetCounted = true;
            next = element.target;
        }
        if (next != kNone) {
            // An open element is an ancestor of this one by nesting or reference, so reaching it
            // again is a loop, as with a <use> inside the very group it names.
            if (state[std::size_t(next)] == State::open)
                return kNone;
            // The stored total is added without walking the element again, so the work grows with
            // the elements in the file, not with the expanded count.
            if (state[std::size_t(next)] == State::counted) {
                frame.count = saturatingSum(frame.count, counts[std::size_t(next)]);
                continue;
            }
            state[std::size_t(next)] = State::open;
            stack.push_back({ next, elements[std::size_t(next)].firstChild, false, 1 });
            continue;
        }
        // Copied because pop_back() ends the life of the frame that the reference names.
        const Frame done = frame;
        stack.pop_back();
        state[std::size_t(done.element)] = State::counted;
        counts[std::size_t(done.element)] = done.count;
        if (!stack.empty())
            stack.back().count = saturatingSum(stack.back().count, done.count);
    }
    return std::int64_t(counts[0]);
}

} // namespace

int checkSvgElementBudget(const QByteArray& bytes)
{
    Document document;
    if (!readDocument(bytes, document))
        return kImgLibOutOfMemory;
    // expandedCount() starts at element 0, so there must be one.
    if (document.elements.empty())
        return kImgLibNoError;
    // Done after reading, since a <use> may come before the element it names. An unknown id leaves
    // kNone, and the <use> then counts without a target.
    for (const auto& [use, id] : document.references)
        document.elements[std::size_t(use)].target = document.ids.value(id, kNone);
    const std::int64_t count = expandedCount(document);
    if (count == kNone)
        return kImgLibUnsupported;
    return std::uint64_t(count) > kSvgElementBudget ? kImgLibOutOfMemory : kImgLibNoError;
}

} // namespace imglib
