/*
 * Takes and ends one screen saver hold through blocking session bus calls; the cookie from a
 * successful Inhibit marks the hold and is what UnInhibit sends back.
 */
#include "platform/DBusScreenSaver.h"

#include <utility>

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

namespace platform {

namespace {
constexpr const char* kService = "org.freedesktop.ScreenSaver";
constexpr const char* kPath = "/org/freedesktop/ScreenSaver";
constexpr const char* kInterface = "org.freedesktop.ScreenSaver";

QDBusMessage call(const char* method, const QList<QVariant>& arguments)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The empty message returned here is not a ReplyMessage, so inhibit() treats a missing bus
    // like a refusal.
    if (!bus.isConnected())
        return {};
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, DBusScreenSaver::kCallTimeoutMs);
}
} // namespace

DBusScreenSaver::DBusScreenSaver(std::string applicationName, std::string reason)
    : applicationName_(std::move(applicationName))
    , reason_(std::move(reason))
{ }

DBusScreenSaver::~DBusScreenSaver()
{
    release();
}

bool DBusScreenSaver::inhibit()
{
    // A second Inhibit would overwrite the first cookie, and that hold could no longer be ended by
    // release().
    if (cookie_)
        return true;
    const QDBusMessage reply
        = call("Inhibit", { QString::fromStdString(applicationName_), QString::fromStdString(reason_) });
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return false;
    const QVariant cookie = reply.arguments().front();
    if (cookie.metaType() != QMetaType::fromType<uint>())
        return false;
    cookie_ = cookie.toUInt();
    return true;
}

void DBusScreenSaver::release()
{
    if (!cookie_)
        return;
    call("UnInhibit", { QVariant::fromValue(uint(*cookie_)) });
    // Cleared whatever the service answered, so a repeated release() sends nothing.
    cookie_.reset();
}

} // namespace platform
