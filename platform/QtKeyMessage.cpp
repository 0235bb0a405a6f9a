/*
 * Reduces a Qt key event to the plain values the key mapping takes and packs the mapped results
 * into a message.
 */
#include "platform/QtKeyMessage.h"

#include <QKeyEvent>
#include <string>

#include "platform/QtKeyMapping.h"

namespace platform {

Message keyMessageOf(const QKeyEvent& key)
{
    // Kept in a named local because the stroke holds just a view of it, which must stay valid
    // through both mapping calls.
    const std::u32string text = key.text().toStdU32String();
    const Qt::KeyboardModifiers modifiers = key.modifiers();
    const qtkeys::KeyStroke stroke { key.key(), modifiers.testFlag(Qt::ControlModifier),
        modifiers.testFlag(Qt::AltModifier), modifiers.testFlag(Qt::KeypadModifier), text };
    const bool press = key.type() == QEvent::KeyPress;
    Message message;
    if (press)
        message.kind = stroke.alt ? kSysKeyDown : kKeyDown;
    else
        message.kind = stroke.alt ? kSysKeyUp : kKeyUp;
    message.code = qtkeys::virtualKeyOf(stroke);
    message.character = press ? qtkeys::characterOf(stroke) : 0;
    return message;
}

} // namespace platform
