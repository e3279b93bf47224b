// The settings store of a window: string values under a key path and a
// section in the program's registry (platform/registrystore.h). Reads take a
// default and, for integers, a range, so a missing, damaged or out-of-range
// entry never reaches the program; store errors are swallowed.
#pragma once

#include "platform/registrystore.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

enum TRoot { rHKEY_CURRENT_USER, rHKEY_LOCAL_MACHINE };

// Key-table records: elements of the constant key tables of the windows.
struct TKeyValueSettings_Boolean
{
    bool DefaultValue;
    QString KeyName;
};

struct TKeyValueSettings_Integer
{
    std::int32_t DefaultValue;
    std::int32_t MinValue;
    std::int32_t MaxValue;
    QString KeyName;
};

struct TKeyValueSettings_String
{
    QString DefaultValue;
    QString KeyName;
};

class TCustomRegistry : public QObject
{
public:
    explicit TCustomRegistry(QObject *owner = nullptr);
    ~TCustomRegistry() override;

    QString Path() const { return m_Path; }
    void SetPath(const QString &path) { m_Path = path; }
    QString Section() const { return m_Section; }
    void SetSection(const QString &section) { m_Section = section; }
    TRoot Root() const;
    void SetRoot(TRoot root);
    QString Name() const { return objectName(); }
    void SetName(const QString &name) { setObjectName(name); }
    int Tag() const { return m_Tag; }
    void SetTag(int tag) { m_Tag = tag; }

    // Opens Path\Section without creating it; true when it exists.
    bool Open();
    void Close();

    bool ReadBoolean(const QString &section, const QString &keyName, bool defaultValue);
    bool ReadBoolean(const QString &section, const TKeyValueSettings_Boolean &key);
    std::int32_t ReadInteger(const QString &section, const QString &keyName, std::int32_t defaultValue);
    std::int32_t ReadInteger(const QString &section, const QString &keyName, std::int32_t defaultValue,
                             std::int32_t minValue, std::int32_t maxValue);
    std::int32_t ReadInteger(const QString &section, const TKeyValueSettings_Integer &key);
    QString ReadIntegerAsString(const QString &section, const QString &keyName, std::int32_t defaultValue,
                                std::int32_t minValue, std::int32_t maxValue);
    QString ReadIntegerAsString(const QString &section, const TKeyValueSettings_Integer &key);
    QString ReadString(const QString &section, const QString &keyName, const QString &defaultValue);
    QString ReadString(const QString &section, const TKeyValueSettings_String &key);

    // Writes return whether the value reached the store; callers may ignore it.
    bool WriteBoolean(const QString &section, const QString &keyName, bool keyValue);
    bool WriteBoolean(const QString &section, const TKeyValueSettings_Boolean &key, bool keyValue);
    bool WriteInteger(const QString &section, const QString &keyName, std::int32_t keyValue);
    bool WriteInteger(const QString &section, const QString &keyName, std::int32_t keyValue, std::int32_t minValue,
                      std::int32_t maxValue);
    bool WriteInteger(const QString &section, const TKeyValueSettings_Integer &key, std::int32_t keyValue);
    // Writes nothing unless the whole text is an integer.
    bool WriteIntegerAsString(const QString &section, const QString &keyName, const QString &keyValue,
                              std::int32_t minValue, std::int32_t maxValue);
    bool WriteIntegerAsString(const QString &section, const TKeyValueSettings_Integer &key, const QString &keyValue);
    bool WriteString(const QString &section, const QString &keyName, const QString &keyValue);
    bool WriteString(const QString &section, const TKeyValueSettings_String &key, const QString &keyValue);

    // The registry's integer reading: leading blanks, optional sign, "$" or
    // "0x" hexadecimal, nothing after the digits.
    static bool ParseInteger(const QString &text, std::int32_t &value);
    // max(value, minValue), then min(value, maxValue).
    static std::int32_t Clamp(std::int32_t value, std::int32_t minValue, std::int32_t maxValue);

protected:
    QString m_Path;
    QString m_Section;
    std::unique_ptr<TRegistryAccessor> m_Registry;

private:
    QString keyPath(const QString &section) const;
    bool readText(const QString &section, const QString &keyName, QString &text);

    int m_Tag = 0;
};

class TReg : public TCustomRegistry
{
public:
    using TCustomRegistry::TCustomRegistry;
};
