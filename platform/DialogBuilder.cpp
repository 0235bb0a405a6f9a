/*
 * Turns a dialog template into Qt widgets on a parent window and then gives access to them by
 * control id. The constructor measures the font first, since the dialog unit decides where each
 * control goes, then builds the controls in template order and finally ties labels and spins to
 * what they name. Clicks and spin notices travel through connections made with listener_ to the
 * handlers, which are looked up when the event arrives. Text goes in and out in the local 8-bit
 * encoding, and the bytes given to an edit are remembered so that unchanged text comes back
 * exactly.
 */
#include "platform/DialogBuilder.h"

#include <cmath>

#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetrics>
#include <QtGui/QPixmap>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include "platform/UpDownControl.h"

namespace platform {
namespace {

constexpr int kQuartersPerChar = 4; // horizontal dialog units per average character width
constexpr int kEighthsPerChar = 8; // vertical dialog units per character height
constexpr int kModalEdgeWidth = 2; // the raised double border of a modal frame, pixels
const char* const kFallbackFamily = "Sans Serif";
const char* const kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int kAlphabetLetters = 52;

bool has(const ControlTemplate& control, std::uint32_t flag)
{
    return (control.style & flag) != 0;
}

// Only the family comes from the desktop; the point size is the template's, and the dialog units
// are measured from the result.
QFont templateFont(int points)
{
    QString family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    if (family.isEmpty())
        family = kFallbackFamily;
    return QFont(family, points);
}

// The average character width that dialog units are made of: the mean
// advance of the 52 letters, rounded to whole pixels. The font's own average
// (taken over every glyph it has) runs narrower than running text in many
// fonts, and the panel's labels would then be clipped.
int averageLetterWidth(const QFontMetrics& metrics)
{
    const int letters = metrics.horizontalAdvance(QString::fromLatin1(kAlphabet));
    // Adding half the divisor rounds to nearest: 390 pixels give 416 / 52 = 8, while 389 give 415
    // / 52 = 7.
    return (letters + kAlphabetLetters / 2) / kAlphabetLetters;
}

QString fromNative(std::string_view text)
{
    // The length is passed on because a string_view need not end in a NUL.
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toNative(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}

Qt::Alignment horizontalAlignment(const ControlTemplate& control)
{
    // Centre is tested first, so it wins when both flags are set.
    if (has(control, style::kAlignCentre))
        return Qt::AlignHCenter;
    if (has(control, style::kAlignRight))
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

QWidget* makeEdit(const ControlTemplate& control, QWidget& parent)
{
    auto* edit = new QLineEdit(&parent);
    edit->setFrame(has(control, style::kBorder));
    edit->setAlignment(horizontalAlignment(control) | Qt::AlignVCenter);
    // The validator limits what the user types, an empty field included; setText is not checked
    // against it, so setControlText can still put other text here. The edit owns the validator.
    if (has(control, style::kDigitsOnly))
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
    return edit;
}

QWidget* makeText(const ControlTemplate& control, QWidget& parent)
{
    // Plain text always: a distributor's name from a file is never markup.
    auto* label = new QLabel(&parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(QString::fromLatin1(control.text));
    label->setAlignment(horizontalAlignment(control) | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

QWidget* makeIcon(const ControlTemplate& control, QWidget& parent)
{
    auto* label = new QLabel(&parent);
    label->setAlignment(Qt::AlignCenter);
    // The label has no final size yet, so only the id is stored; fitIcon reads it back once
    // build() has placed the label.
    label->setProperty("iconId", control.iconId);
    return label;
}

// Icons are drawn as large as the control allows, square, so they scale
// with the panel; an icon missing from the resources draws nothing.
void fitIcon(QWidget& widget)
{
    auto* label = static_cast<QLabel*>(&widget);
    const QPixmap icon(QString(":/res/icon%1.png").arg(label->property("iconId").toInt()));
    if (icon.isNull())
        return;
    // The shorter side decides: a label of 40 by 24 pixels gets its icon scaled to fit 24 by 24.
    const int side = std::min(label->width(), label->height());
    label->setPixmap(icon.scaled(side, side, Qt::KeepAspectRatio, Qt::FastTransformation));
}

QWidget* makeEtchedFrame(QWidget& parent)
{
    auto* frame = new QFrame(&parent);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    return frame;
}

// The modal-frame edge: a raised double border around the control, which
// stands inside it.
QFrame* makeModalEdge(QWidget& parent, const QRect& place)
{
    auto* edge = new QFrame(&parent);
    edge->setFrameStyle(QFrame::Panel | QFrame::Raised);
    edge->setLineWidth(kModalEdgeWidth);
    edge->setGeometry(place);
    return edge;
}

Qt::FocusPolicy focusPolicyOf(const ControlTemplate& control)
{
    switch (control.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton:
    case ControlKind::CheckBox:
    case ControlKind::Edit:
        // Without the tab stop flag the control can still be focused by a click, but the Tab key
        // passes it by.
        return has(control, style::kTabStop) ? Qt::StrongFocus : Qt::ClickFocus;
    default:
        // Spins land here too, so clicking their arrows leaves the focus where it was, for
        // instance in the edit beside them.
        return Qt::NoFocus;
    }
}

bool isStatic(ControlKind kind)
{
    return kind == ControlKind::Text || kind == ControlKind::Icon || kind == ControlKind::EtchedFrame;
}

} // namespace

DialogBuilder::DialogBuilder(const DialogTemplate& dialog, QWidget& parent)
    : listener_(std::make_unique<QObject>())
{
    const QFont font = templateFont(dialog.fontPoints);
    const QFontMetrics metrics(font);
    // Must be set before the first pixelsX or pixelsY call, as both compute from it.
    units_ = { averageLetterWidth(metrics), metrics.height() };
    parent.setFont(font);
    parent.setFixedSize(pixelsX(dialog.width), pixelsY(dialog.height));
    std::vector<QWidget*> built;
    // Each control is handed the one built just before it, which a spin may take as its buddy. One
    // widget is stored per control, so an index into built is also an index into dialog.controls.
    for (const ControlTemplate& control : dialog.controls)
        built.push_back(build(control, parent, built.empty() ? nullptr : built.back()));
    tieLabels(dialog, built);
}

// Labels come after the controls they name in a template as often as before,
// so the ties wait until every control stands.
void DialogBuilder::tieLabels(const DialogTemplate& dialog, const std::vector<QWidget*>& built) const
{
    for (std::size_t index = 0; index < built.size(); ++index) {
        const ControlTemplate& text = dialog.controls[index];
        auto* label = qobject_cast<QLabel*>(built[index]);
        QWidget* labelled = text.labels != 0 ? control(text.labels) : nullptr;
        if (label && labelled) {
            // With a buddy set, an ampersand in the label's text marks a shortcut key that moves
            // the focus to the buddy. The accessible name is the same text without the ampersand:
            // "&Delay" becomes "Delay".
            label->setBuddy(labelled);
            labelled->setAccessibleName(QString::fromLatin1(text.text).remove('&'));
        }
    }
    // Runs after the first loop because a spin is named after the accessible name its predecessor
    // may only just have been given. It starts at 1, as the first control has no predecessor.
    for (std::size_t index = 1; index < built.size(); ++index) {
        auto* spin = qobject_cast<UpDownControl*>(built[index]);
        if (spin && has(dialog.controls[index], style::kBuddyPrevious))
            spin->nameAfter(built[index - 1]->accessibleName());
    }
}

// The widgets belong to the parent and may live on. Their connections end with listener_, so a
// later click cannot call into a destroyed builder.
DialogBuilder::~DialogBuilder() = default;

int DialogBuilder::pixelsX(int dialogUnits) const
{
    // Divided as a double and then rounded: 7 units at a character width of 6 are 42 / 4 = 10.5,
    // hence 11 pixels, where integer division would give 10.
    return static_cast<int>(std::lround(dialogUnits * units_.charWidth / double(kQuartersPerChar)));
}

int DialogBuilder::pixelsY(int dialogUnits) const
{
    return static_cast<int>(std::lround(dialogUnits * units_.charHeight / double(kEighthsPerChar)));
}

// The second corner of a QRect is inclusive, hence the - 1. With a character width of 7, a control
// at x 3 and 3 wide covers pixels 5 to 10, and its neighbour at x 6 starts at 11. Converting the
// width by itself would give 5 pixels and leave a gap.
QRect DialogBuilder::placeOf(const ControlTemplate& control) const
{
    // Edges rather than sizes are converted, so neighbours stay neighbours.
    return QRect(QPoint(pixelsX(control.x), pixelsY(control.y)),
        QPoint(pixelsX(control.x + control.width) - 1, pixelsY(control.y + control.height) - 1));
}

// Creates one control, places it and registers it. With a modal frame, outer is the edge and
// widget the control inside it; otherwise both are the same. Place and visibility in the dialog
// belong to outer, while focus, the id and the returned pointer belong to widget.
QWidget* DialogBuilder::build(const ControlTemplate& control, QWidget& parent, QWidget* previous)
{
    const QRect place = placeOf(control);
    QWidget* outer = nullptr;
    QWidget* widget = nullptr;
    if (has(control, style::kModalFrame)) {
        outer = makeModalEdge(parent, place);
        widget = makeWidget(control, *outer);
        // The contents rectangle is in the edge's own coordinates, which are those of its child;
        // it leaves the border's 2 pixels free on each side.
        widget->setGeometry(outer->contentsRect());
    } else {
        outer = widget = makeWidget(control, parent);
        widget->setGeometry(place);
    }
    // Comes after setGeometry, since the spin's width from the template is the width taken from
    // the buddy.
    if (control.kind == ControlKind::UpDown && previous && has(control, style::kBuddyPrevious)
        && has(control, style::kAlignRightOfBuddy))
        placeBesideBuddy(*widget, *previous);
    // The pixmap is scaled to the label's size, so the label must have its place by now.
    if (control.kind == ControlKind::Icon)
        fitIcon(*widget);
    widget->setFocusPolicy(focusPolicyOf(control));
    // Static controls never take the mouse: an etched frame drawn over a
    // button created before it must let the button's clicks through.
    if (isStatic(control.kind))
        outer->setAttribute(Qt::WA_TransparentForMouseEvents);
    outer->setVisible(!has(control, style::kHidden));
    // Controls without an id cannot be found through control(); a repeated id leads to the control
    // built last.
    if (control.id != kNoId)
        controls_[control.id] = widget;
    // The first control in template order that has the flag is kept; later ones do not replace it.
    if (!firstTabStop_ && has(control, style::kTabStop))
        firstTabStop_ = widget;
    return widget;
}

QWidget* DialogBuilder::makeWidget(const ControlTemplate& control, QWidget& parent)
{
    switch (control.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton:
        return makeButton(control, parent);
    case ControlKind::CheckBox:
        return makeCheckBox(control, parent);
    case ControlKind::Edit:
        return makeEdit(control, parent);
    case ControlKind::Text:
        return makeText(control, parent);
    case ControlKind::Icon:
        return makeIcon(control, parent);
    case ControlKind::EtchedFrame:
        return makeEtchedFrame(parent);
    case ControlKind::UpDown:
        return makeSpin(control, parent);
    }
    // Reached for a kind outside the cases above; build() uses the result without a null check, so
    // some widget has to be returned.
    return makeEtchedFrame(parent);
}

QWidget* DialogBuilder::makeButton(const ControlTemplate& control, QWidget& parent)
{
    auto* button = new QPushButton(QString::fromLatin1(control.text), &parent);
    button->setDefault(control.kind == ControlKind::DefaultPushButton);
    const int id = control.id;
    // The id is captured by value because the template need not outlive the constructor.
    QObject::connect(button, &QPushButton::clicked, listener_.get(), [this, id] { notifyCommand(id); });
    return button;
}

QWidget* DialogBuilder::makeCheckBox(const ControlTemplate& control, QWidget& parent)
{
    auto* box = new QCheckBox(QString::fromLatin1(control.text), &parent);
    const int id = control.id;
    // The clicked signal is emitted for the user's clicks but not by setChecked, so setting the
    // box from code does not call the command handler.
    QObject::connect(box, &QCheckBox::clicked, listener_.get(), [this, id] { notifyCommand(id); });
    return box;
}

QWidget* DialogBuilder::makeSpin(const ControlTemplate& control, QWidget& parent)
{
    auto* spin = new UpDownControl(&parent);
    const int id = control.id;
    QObject::connect(spin, &UpDownControl::notified, listener_.get(), [this, id](int code, int position) {
        // Tested at each notice, since a spin can notify while no handler is set.
        if (spinHandler_)
            spinHandler_(id, code, position);
    });
    return spin;
}

// The spin takes the right end of its buddy, as tall as the buddy, and the
// buddy gives up that width.
void DialogBuilder::placeBesideBuddy(QWidget& spin, QWidget& buddy)
{
    // Read before the buddy shrinks. A buddy covering pixels 10 to 109 with a spin 16 wide ends up
    // at 10 to 93, and the spin starts at 109 - 16 + 1 = 94.
    const QRect buddyPlace = buddy.geometry();
    const int width = spin.width();
    buddy.setGeometry(buddyPlace.adjusted(0, 0, -width, 0));
    spin.setGeometry(buddyPlace.right() - width + 1, buddyPlace.top(), width, buddyPlace.height());
}

void DialogBuilder::notifyCommand(int id) const
{
    if (commandHandler_ && id != kNoId)
        commandHandler_(id);
}

QWidget* DialogBuilder::control(int id) const
{
    auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second;
}

void DialogBuilder::setSpinRange(int id, int lower, int upper)
{
    // qobject_cast passes null through, so an unknown id is ignored just like the id of another
    // kind of control.
    if (auto* spin = qobject_cast<UpDownControl*>(control(id)))
        spin->setRange(lower, upper);
}

void DialogBuilder::setSpinPosition(int id, int position)
{
    if (auto* spin = qobject_cast<UpDownControl*>(control(id)))
        spin->setPosition(position);
}

// For an edit whose text still equals what setControlText left in it, returns the bytes given then
// instead of converting the text back. Bytes invalid in the local encoding would not survive the
// round trip: under UTF-8 a lone byte FF is shown as the replacement character and would come back
// as EF BF BD. Once the user changes the text, the converted text is returned. An unknown id gives
// an empty string.
std::string DialogBuilder::controlText(int id) const
{
    QWidget* widget = control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        std::string shown = toNative(edit->text());
        const auto given = editBytes_.find(id);
        if (given != editBytes_.end() && given->second.shown == shown)
            return given->second.bytes;
        return shown;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return toNative(button->text());
    if (auto* label = qobject_cast<QLabel*>(widget))
        return toNative(label->text());
    return {};
}

void DialogBuilder::setControlText(int id, std::string_view text)
{
    QWidget* widget = control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(fromNative(text));
        edit->setCursorPosition(0); // a long path shows its beginning
        // The shown text is read back from the edit, not taken from the argument, so that anything
        // lost in conversion or cut by the edit's maximum length still compares equal in
        // controlText.
        editBytes_[id] = { std::string(text), toNative(edit->text()) };
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(fromNative(text));
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(fromNative(text));
    }
}

bool DialogBuilder::isChecked(int id) const
{
    auto* box = qobject_cast<QCheckBox*>(control(id));
    // An id that is unknown or not a check box counts as unchecked.
    return box && box->isChecked();
}

void DialogBuilder::setChecked(int id, bool checked)
{
    if (auto* box = qobject_cast<QCheckBox*>(control(id)))
        box->setChecked(checked);
}

} // namespace platform
