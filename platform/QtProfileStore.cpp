/*
 * Keeps settings as text in a QSettings store, addressed by section and key. Readers and writers
 * build the same escaped path, so a value is found again under the names it was written with.
 * Writers sync at once; readers fall back to the caller's default.
 */
#include "platform/QtProfileStore.h"

#include <QSettings>

namespace platform {

namespace {

// Together with the next name this fixes where the per-user store lies; changing either leaves
// saved settings behind.
constexpr const char* kOrganisation = "Tessaline";
constexpr const char* kApplication = "Lumaro";

QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// '%' is escaped too, so that the escaping can never make two names one.
QString escapedName(std::string_view name)
{
    QString escaped;
    for (const QChar c : fromView(name)) {
        // Thus a/b becomes a%2Fb, while a name already spelled a%2Fb becomes a%252Fb. A bare '/'
        // would open a further QSettings group.
        if (c == u'%')
            escaped += u"%25";
        else if (c == u'/')
            escaped += u"%2F";
        else if (c == u'\\')
            escaped += u"%5C";
        else
            escaped += c;
    }
    return escaped;
}

QString pathOf(std::string_view section, std::string_view key)
{
    return escapedName(section) + u'/' + escapedName(key);
}

} // namespace

QtProfileStore::QtProfileStore()
    : settings_(std::make_unique<QSettings>(
        QSettings::NativeFormat, QSettings::UserScope, kOrganisation, kApplication))
{ }

QtProfileStore::QtProfileStore(const std::string& iniPath)
    : settings_(std::make_unique<QSettings>(QString::fromStdString(iniPath), QSettings::IniFormat))
{ }

QtProfileStore::~QtProfileStore() = default;

int QtProfileStore::readInt(std::string_view section, std::string_view key, int defaultValue)
{
    const QVariant value = settings_->value(pathOf(section, key));
    bool ok = false;
    // A missing value reads as empty text, which fails to parse, as do "12px" and numbers beyond
    // int; " 12 " gives 12.
    const int number = value.toString().trimmed().toInt(&ok);
    return ok ? number : defaultValue;
}

std::string QtProfileStore::readString(
    std::string_view section, std::string_view key, std::string_view defaultValue)
{
    const QVariant value = settings_->value(pathOf(section, key));
    // Validity, not emptiness, decides: a stored empty string comes back empty rather than as the
    // default.
    return value.isValid() ? value.toString().toStdString() : std::string(defaultValue);
}

void QtProfileStore::writeInt(std::string_view section, std::string_view key, int value)
{
    settings_->setValue(pathOf(section, key), QString::number(value));
    settings_->sync();
}

void QtProfileStore::writeString(std::string_view section, std::string_view key, std::string_view value)
{
    settings_->setValue(pathOf(section, key), fromView(value));
    settings_->sync();
}

std::string QtProfileStore::location() const
{
    return settings_->fileName().toStdString();
}

} // namespace platform
