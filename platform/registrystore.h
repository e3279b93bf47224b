// The program's registry: a per-user store of string values under key paths
// such as "SOFTWARE\KOVA\QD70\COM\SETTINGS\SETUP", kept in one INI file in the
// user's configuration folder (or where QD70_SETTINGS_FILE points).
//
// Key paths are split at "\" explicitly (empty parts are dropped, so a
// trailing or doubled backslash names the same key); key and value names are
// matched without regard to case, as the registry does, and keep the spelling
// they were first written with. Every change rewrites the file through a
// temporary file that replaces it only when complete, so a crash or a failed
// write never loses the previous file. A file that exists but cannot be read
// is never written over: the user is told once and the program runs on its
// defaults.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class TAtomicFile;

enum class TRegistryRoot { CurrentUser, LocalMachine };

class TRegistryStore
{
public:
    explicit TRegistryStore(const QString &fileName);

    // The store of the process, at DefaultFileName() (followed when that changes).
    static TRegistryStore &Instance();
    // QD70_SETTINGS_FILE when set, else "qd70link/registry.ini" in the user's
    // configuration folder.
    static QString DefaultFileName();
    // The parts of a key path split at "\", empty parts dropped.
    static QStringList SplitKeyPath(const QString &keyPath);

    QString FileName() const { return m_fileName; }

    bool KeyExists(TRegistryRoot root, const QString &keyPath);
    bool CreateKey(TRegistryRoot root, const QString &keyPath);
    bool ValueExists(TRegistryRoot root, const QString &keyPath, const QString &name);
    std::optional<QString> ReadString(TRegistryRoot root, const QString &keyPath, const QString &name);
    // Creates the key when needed. False when the file could not be written
    // (the store then keeps what the file holds), and when the value is too
    // long for a line of the file or the name or value holds a NUL character
    // (the user is told; the value held stays). A line whose name or value
    // holds a NUL, as it is or escaped, is read as a damaged line.
    bool WriteString(TRegistryRoot root, const QString &keyPath, const QString &name, const QString &value);
    bool DeleteValue(TRegistryRoot root, const QString &keyPath, const QString &name);
    // Deletes the key with its subkeys.
    bool DeleteKey(TRegistryRoot root, const QString &keyPath);
    QStringList ValueNames(TRegistryRoot root, const QString &keyPath);

    // Test hook: runs after the new contents are written and before the file
    // is replaced; returning false (or throwing) abandons the write.
    using CommitHook = std::function<bool(TAtomicFile &)>;
    static void SetCommitHookForTests(CommitHook hook);

private:
    struct Value
    {
        QString Name;
        QString Text;
    };
    struct Key
    {
        QString Path; // parts joined with "/", first spelling kept
        QMap<QString, Value> Values; // by folded name
    };

    QString keyId(TRegistryRoot root, const QString &keyPath, QString *displayPath = nullptr) const;
    void refresh();
    void load();
    bool save();

    QString m_fileName;
    QMap<QString, Key> m_keys; // by folded path
    bool m_loaded = false;
    bool m_damaged = false; // the file held lines that could not be read
    bool m_unreadable = false; // the file exists but could not be read: never written over
    bool m_unreadableReported = false; // the user was told once
    void reportUnreadable(const QString &why);
    // What the file looked like when last read or written: a replaced file
    // has a new inode, so every rewrite by another writer is noticed.
    struct Stamp
    {
        bool Exists = false;
        quint64 Inode = 0;
        qint64 Size = -1;
        qint64 ModifiedNs = 0;
        bool operator==(const Stamp &) const = default;
    };
    static Stamp stampOf(const QString &fileName);
    Stamp m_stamp;
};

// An open-key cursor over the store, as the settings component uses it: a
// root, one open key, values read and written under it.
class TRegistryAccessor
{
public:
    TRegistryAccessor() = default;

    TRegistryRoot RootKey() const { return m_root; }
    void SetRootKey(TRegistryRoot root);

    // A path starting with "\" is taken from the root, any other from the key
    // that is open. Without canCreate a missing key is not opened.
    bool OpenKey(const QString &key, bool canCreate);
    void CloseKey();
    bool HasCurrentKey() const { return m_open; }
    QString CurrentPath() const { return m_current; }

    bool KeyExists(const QString &key);
    bool ValueExists(const QString &name);
    std::optional<QString> ReadString(const QString &name);
    bool WriteString(const QString &name, const QString &value);

private:
    QString resolve(const QString &key) const;

    TRegistryRoot m_root = TRegistryRoot::CurrentUser;
    QString m_current;
    bool m_open = false;
};
