/*
 * Turns typed settings into texts in the registry store and back. A read goes through readText,
 * which opens the key, fetches the text and closes the key; integers and booleans are then parsed,
 * and a failure on the way gives the caller's default. A write ends in the three-argument
 * WriteString, which creates the key when it is missing. The overloads that take a key record only
 * unpack its name, default and limits. One accessor serves all calls, so just one key is open at a
 * time.
 */
#include "model/reg.h"

#include "model/kelshared.h"

#include <algorithm>

// The owner becomes the QObject parent and deletes this object with itself. The root is the
// current user's until SetRoot changes it.
TCustomRegistry::TCustomRegistry(QObject *owner) : QObject(owner), m_Registry(std::make_unique<TRegistryAccessor>())
{
    m_Registry->SetRootKey(TRegistryRoot::CurrentUser);
}

TCustomRegistry::~TCustomRegistry() = default;

TRoot TCustomRegistry::Root() const
{
    return m_Registry->RootKey() == TRegistryRoot::CurrentUser ? rHKEY_CURRENT_USER : rHKEY_LOCAL_MACHINE;
}

void TCustomRegistry::SetRoot(TRoot root)
{
    m_Registry->SetRootKey(root == rHKEY_CURRENT_USER ? TRegistryRoot::CurrentUser : TRegistryRoot::LocalMachine);
}

// "\" + Path + "\" + Section: absolute from the root whatever key is open;
// the store drops empty parts, so a trailing backslash names the same key.
QString TCustomRegistry::keyPath(const QString &section) const
{
    // An empty m_Path gives "\" alone, which already ends in a backslash, so section "A" becomes
    // "\A". Path "X" gives "\X\A".
    QString path = QStringLiteral("\\") + m_Path;
    if (!path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('\\');
    return path + section;
}

bool TCustomRegistry::Open()
{
    // Reads and writes open and close their own key on the same accessor, so do not count on this
    // key still being open after one of them.
    return m_Registry->OpenKey(keyPath(m_Section), false);
}

void TCustomRegistry::Close()
{
    m_Registry->CloseKey();
}

bool TCustomRegistry::readText(const QString &section, const QString &keyName, QString &text)
{
    // text is assigned only on success, so a caller may leave its own variable unset until this
    // returns true.
    if (!m_Registry->OpenKey(keyPath(section), false))
        return false;
    const std::optional<QString> value = m_Registry->ReadString(keyName);
    // A key found without the value stays open until the next operation.
    if (!value)
        return false;
    m_Registry->CloseKey();
    text = *value;
    return true;
}

bool TCustomRegistry::ParseInteger(const QString &text, std::int32_t &value)
{
    return KelShared_TryTextToInt32(text, value);
}

std::int32_t TCustomRegistry::Clamp(std::int32_t value, std::int32_t minValue, std::int32_t maxValue)
{
    // With limits in the wrong order the maximum wins: Clamp(5, 10, 3) goes to 10 and then to 3.
    // std::clamp would be undefined there.
    return std::min(std::max(value, minValue), maxValue);
}

bool TCustomRegistry::ReadBoolean(const QString &section, const QString &keyName, bool defaultValue)
{
    QString text;
    std::int32_t number = 0;
    if (!readText(section, keyName, text) || !ParseInteger(text, number))
        return defaultValue;
    // A number above 0 is true, so "2" is true and "-1" false. Text that is no integer gives the
    // default, not false.
    return number > 0;
}

bool TCustomRegistry::ReadBoolean(const QString &section, const TKeyValueSettings_Boolean &key)
{
    return ReadBoolean(section, key.KeyName, key.DefaultValue);
}

std::int32_t TCustomRegistry::ReadInteger(const QString &section, const QString &keyName, std::int32_t defaultValue)
{
    QString text;
    std::int32_t number = 0;
    if (!readText(section, keyName, text) || !ParseInteger(text, number))
        return defaultValue;
    return number;
}

std::int32_t TCustomRegistry::ReadInteger(const QString &section, const QString &keyName, std::int32_t defaultValue,
                                          std::int32_t minValue, std::int32_t maxValue)
{
    // The default is clamped too: a default of 50 with the range 0 to 10 comes back as 10.
    return Clamp(ReadInteger(section, keyName, defaultValue), minValue, maxValue);
}

std::int32_t TCustomRegistry::ReadInteger(const QString &section, const TKeyValueSettings_Integer &key)
{
    return ReadInteger(section, key.KeyName, key.DefaultValue, key.MinValue, key.MaxValue);
}

QString TCustomRegistry::ReadIntegerAsString(const QString &section, const QString &keyName,
                                             std::int32_t defaultValue, std::int32_t minValue, std::int32_t maxValue)
{
    // The text is built again from the number, so a stored "0x10" is returned as "16".
    return QString::number(ReadInteger(section, keyName, defaultValue, minValue, maxValue));
}

QString TCustomRegistry::ReadIntegerAsString(const QString &section, const TKeyValueSettings_Integer &key)
{
    return QString::number(ReadInteger(section, key));
}

QString TCustomRegistry::ReadString(const QString &section, const QString &keyName, const QString &defaultValue)
{
    QString text;
    // The default stands in for a value that could not be read; a text that was read is returned
    // as it is.
    return readText(section, keyName, text) ? text : defaultValue;
}

QString TCustomRegistry::ReadString(const QString &section, const TKeyValueSettings_String &key)
{
    return ReadString(section, key.KeyName, key.DefaultValue);
}

bool TCustomRegistry::WriteString(const QString &section, const QString &keyName, const QString &keyValue)
{
    if (!m_Registry->OpenKey(keyPath(section), true))
        return false;
    // The result is kept first so that the key is closed after a failed write as well.
    const bool ok = m_Registry->WriteString(keyName, keyValue);
    m_Registry->CloseKey();
    return ok;
}

bool TCustomRegistry::WriteString(const QString &section, const TKeyValueSettings_String &key,
                                  const QString &keyValue)
{
    return WriteString(section, key.KeyName, keyValue);
}

bool TCustomRegistry::WriteBoolean(const QString &section, const QString &keyName, bool keyValue)
{
    return WriteString(section, keyName, keyValue ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TCustomRegistry::WriteBoolean(const QString &section, const TKeyValueSettings_Boolean &key, bool keyValue)
{
    return WriteBoolean(section, key.KeyName, keyValue);
}

bool TCustomRegistry::WriteInteger(const QString &section, const QString &keyName, std::int32_t keyValue)
{
    return WriteString(section, keyName, QString::number(keyValue));
}

bool TCustomRegistry::WriteInteger(const QString &section, const QString &keyName, std::int32_t keyValue,
                                   std::int32_t minValue, std::int32_t maxValue)
{
    // A value outside the range is stored at the nearest limit without notice: 120 with the range
    // 0 to 100 is written as "100", and the result is still true.
    return WriteInteger(section, keyName, Clamp(keyValue, minValue, maxValue));
}

bool TCustomRegistry::WriteInteger(const QString &section, const TKeyValueSettings_Integer &key,
                                   std::int32_t keyValue)
{
    return WriteInteger(section, key.KeyName, keyValue, key.MinValue, key.MaxValue);
}

bool TCustomRegistry::WriteIntegerAsString(const QString &section, const QString &keyName, const QString &keyValue,
                                           std::int32_t minValue, std::int32_t maxValue)
{
    std::int32_t number = 0;
    // Text such as "12a" is refused before the store is touched, so the old entry stays. A whole
    // integer outside the range is clamped instead.
    if (!ParseInteger(keyValue, number))
        return false;
    return WriteInteger(section, keyName, number, minValue, maxValue);
}

bool TCustomRegistry::WriteIntegerAsString(const QString &section, const TKeyValueSettings_Integer &key,
                                           const QString &keyValue)
{
    return WriteIntegerAsString(section, key.KeyName, keyValue, key.MinValue, key.MaxValue);
}
