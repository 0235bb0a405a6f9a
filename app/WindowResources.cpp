/*
 * Maps accelerator and menu records onto QShortcut, QAction and QMenu objects that report a
 * command number to a handler. Accelerator entries pass through keySequence for the window's
 * shortcuts and for the edit field's filter alike, so the two agree on what a key is. Menu items,
 * whether built with the bar or inserted later, come from makeAction. No state is kept between
 * calls: handlers are copied into the connections, and Qt's parent ownership ends the objects.
 */
#include "app/WindowResources.h"

#include <algorithm>
#include <vector>

#include <QtGui/QIcon>
#include <QtGui/QKeyEvent>
#include <QtGui/QKeySequence>
#include <QtGui/QShortcut>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include "platform/Message.h"

namespace window_resources {

namespace {

// Letters and digits keep their codes in both vocabularies.
int qtKey(std::uint32_t virtualKey)
{
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9')) {
        return static_cast<int>(virtualKey);
    }
    return virtualKey == platform::vk::kEscape ? Qt::Key_Escape : Qt::Key_unknown;
}

// The result holds exactly one key combination, which leaveAcceleratorsToField relies on when it
// takes element 0. An entry for 'S' with kCtrl becomes Ctrl+S.
QKeySequence keySequence(const res::Accelerator& entry)
{
    Qt::KeyboardModifiers modifiers;
    if (entry.modifiers & res::modifier::kCtrl) {
        modifiers |= Qt::ControlModifier;
    }
    if (entry.modifiers & res::modifier::kAlt) {
        modifiers |= Qt::AltModifier;
    }
    return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(qtKey(entry.virtualKey))));
}

QAction* makeAction(QObject& parent, const res::MenuItem& item, const CommandHandler& handler)
{
    const QString text = QString::fromLatin1(item.text);
    auto* action = new QAction(text, &parent);
    // The number is copied out because the lambda runs long after this call, when the item it came
    // from may be gone.
    const int command = item.command;
    QObject::connect(action, &QAction::triggered, &parent, [handler, command] { handler(command); });
    return action;
}

// Accepts the shortcut override of the keys it holds, so that they reach the
// watched widget as key presses instead of firing a shortcut.
class KeysForTheField : public QObject {
public:
    KeysForTheField(std::vector<QKeyCombination> keys, QObject& field)
        : QObject(&field)
        , keys_(std::move(keys))
    {
        field.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // A digit typed on the number pad arrives with KeypadModifier set; it is cleared so that
        // the key equals the table's plain digit.
        const QKeyCombination typed(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key()));
        if (std::find(keys_.begin(), keys_.end(), typed) == keys_.end())
            return false;
        // Acceptance is what makes Qt deliver the key as an ordinary press; returning true only
        // ends the handling of this event.
        event->accept();
        return true;
    }

private:
    std::vector<QKeyCombination> keys_;
};

} // namespace

void leaveAcceleratorsToField(const res::AcceleratorTable& table, QWidget& field)
{
    std::vector<QKeyCombination> keys;
    for (const res::Accelerator& entry : table.entries) {
        if ((entry.modifiers & res::modifier::kAlt) == 0) {
            keys.push_back(keySequence(entry)[0]);
        }
    }
    new KeysForTheField(std::move(keys), field);
}

void attachAccelerators(const res::AcceleratorTable& table, QWidget& window, const CommandHandler& handler)
{
    for (const res::Accelerator& entry : table.entries) {
        auto* shortcut = new QShortcut(keySequence(entry), &window);
        // A key held down sends its command once, not again at the keyboard's repeat rate.
        shortcut->setAutoRepeat(false);
        const int command = entry.command;
        QObject::connect(shortcut, &QShortcut::activated, &window, [handler, command] { handler(command); });
    }
}

void buildMenu(const res::Menu& menu, QMenuBar& bar, const CommandHandler& handler,
    const std::function<void(QMenu&)>& onOpening)
{
    for (const res::Popup& popup : menu.popups) {
        QMenu* qmenu = bar.addMenu(QString::fromLatin1(popup.text));
        for (const res::MenuItem& item : popup.items) {
            qmenu->addAction(makeAction(*qmenu, item, handler));
        }
        QObject::connect(qmenu, &QMenu::aboutToShow, &bar, [qmenu, onOpening] { onOpening(*qmenu); });
    }
}

void insertMenuItem(QMenu& popup, int position, const res::MenuItem& item, const CommandHandler& handler)
{
    const QList<QAction*> actions = popup.actions();
    // The position must not be negative. With three actions, position 1 inserts before the second,
    // while 3 gives null, which insertAction takes as append.
    QAction* before = position < actions.size() ? actions[position] : nullptr;
    popup.insertAction(before, makeAction(popup, item, handler));
}

QIcon mainIcon()
{
    QIcon icon;
    for (const char* file : res::kMainIconFiles) {
        icon.addFile(QString::fromLatin1(file));
    }
    return icon;
}

} // namespace window_resources
