#include "platform/registrystore.h"

#include "platform/atomicfile.h"
#include "platform/linereader.h"
#include "platform/ownfolder.h"
#include "platform/pathname.h"
#include "platform/prompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtGlobal>

#include <sys/stat.h>

namespace {

TRegistryStore::CommitHook &commitHook()
{
    static TRegistryStore::CommitHook hook;
    return hook;
}

const QLatin1String rootName(TRegistryRoot root)
{
    return root == TRegistryRoot::LocalMachine ? QLatin1String("HKEY_LOCAL_MACHINE")
                                               : QLatin1String("HKEY_CURRENT_USER");
}

// The internal separator of folded key ids: a key name never holds "\".
constexpr QChar idSeparator = QLatin1Char('\\');

// Bounds of the settings file. The program stores a few hundred short values
// (numbers, flags, addresses, paths, search texts), a line holding the name
// and the escaped value of one (at most six characters for each character of
// the value); a line of 64 KB would hold a value of more than ten thousand
// characters, and a file of 16 MB some hundred times every setting the
// program has. The writer keeps to the same line bound: a value whose line
// would be longer is refused, so that nothing is written that the next start
// could not read.
constexpr qsizetype kLongestLine = 64 * 1024;
constexpr qint64 kLargestFile = 16 * 1024 * 1024;

QString fold(const QString &text)
{
    return text.toCaseFolded();
}

// ---- File text escapes ---------------------------------------------------------------
// Names and path parts escape everything the INI syntax uses; values are
// written in double quotes with line breaks and backslashes escaped.
enum class Field { Part, Name, Value };

QString escape(const QString &text, Field field)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const ushort u = c.unicode();
        const bool edgeBlank = field != Field::Value && u == ' ' && (i == 0 || i == text.size() - 1);
        bool special = u < 0x20 || u == 0x7F || edgeBlank;
        if (field != Field::Value)
            special = special || u == '=' || u == '[' || u == ']' || u == ';' || u == '"' || u == '#';
        if (field == Field::Part)
            special = special || u == '/';
        if (u == '\\')
            out += QStringLiteral("\\\\");
        else if (u == '\n')
            out += QStringLiteral("\\n");
        else if (u == '\r')
            out += QStringLiteral("\\r");
        else if (u == '\t')
            out += QStringLiteral("\\t");
        else if (special)
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// False for a text that is not written as escape() writes, and for one that
// holds a NUL character, as it is or escaped: no setting holds one, and a
// path read from a setting would be cut there (another file).
bool unescape(const QString &text, QString &out)
{
    out.clear();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        if (++i >= text.size())
            return false;
        const QChar e = text.at(i);
        if (e == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        else if (e == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (e == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else if (e == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else if (e == QLatin1Char('u') && i + 4 < text.size()) {
            bool ok = false;
            const ushort u = text.mid(i + 1, 4).toUShort(&ok, 16);
            if (!ok)
                return false;
            out += QChar(u);
            i += 4;
        } else {
            return false;
        }
    }
    return !out.contains(QChar(u'\0'));
}

// The line of one value in the file, without its line end.
QString valueLine(const QString &name, const QString &text)
{
    return escape(name, Field::Name) + QStringLiteral("=\"") + escape(text, Field::Value) + u'"';
}

} // namespace

// ---- Store -------------------------------------------------------------------------------

TRegistryStore::TRegistryStore(const QString &fileName) : m_fileName(fileName) {}

TRegistryStore &TRegistryStore::Instance()
{
    static std::unique_ptr<TRegistryStore> store;
    const QString name = DefaultFileName();
    if (!store || store->FileName() != name)
        store = std::make_unique<TRegistryStore>(name);
    return *store;
}

QString TRegistryStore::DefaultFileName()
{
    const QString forced = qEnvironmentVariable("QD70_SETTINGS_FILE");
    if (!forced.isEmpty())
        return forced;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/qd70link/registry.ini");
}

QStringList TRegistryStore::SplitKeyPath(const QString &keyPath)
{
    return keyPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

void TRegistryStore::SetCommitHookForTests(CommitHook hook)
{
    commitHook() = std::move(hook);
}

QString TRegistryStore::keyId(TRegistryRoot root, const QString &keyPath, QString *displayPath) const
{
    QStringList parts = SplitKeyPath(keyPath);
    parts.prepend(rootName(root));
    if (displayPath) {
        QStringList escaped;
        for (const QString &p : parts)
            escaped << escape(p, Field::Part);
        *displayPath = escaped.join(QLatin1Char('/'));
    }
    QStringList folded;
    for (const QString &p : parts)
        folded << fold(p);
    return folded.join(idSeparator);
}

TRegistryStore::Stamp TRegistryStore::stampOf(const QString &fileName)
{
    Stamp stamp;
    struct stat st;
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return stamp;
    stamp.Exists = true;
    stamp.Inode = st.st_ino;
    stamp.Size = st.st_size;
    stamp.ModifiedNs = static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

void TRegistryStore::refresh()
{
    // An unreadable file is tried again each time: its permissions may have
    // been put right meanwhile, which its stamp does not show.
    if (!m_loaded || m_unreadable || stampOf(m_fileName) != m_stamp)
        load();
}

void TRegistryStore::load()
{
    m_keys.clear();
    m_damaged = false;
    m_unreadable = false;
    m_loaded = true;
    m_stamp = stampOf(m_fileName);
    if (!m_stamp.Exists)
        return;
    // A file that cannot be read, one too large to be a settings file, or
    // something else in its place (a folder, a device, a pipe: refused by
    // the open), taken as empty, would lose every setting in it at the next
    // write: run on the defaults instead and leave the file alone.
    if (m_stamp.Size > kLargestFile) {
        m_unreadable = true;
        reportUnreadable(QStringLiteral("it is %1, far larger than a settings file can be")
                             .arg(TextFile_SizeText(m_stamp.Size)));
        return;
    }
    QFile file;
    if (QString why; !TextFile_OpenRead(file, m_fileName, &why)) {
        m_unreadable = true;
        reportUnreadable(why);
        return;
    }
    TLineReader reader(file, kLongestLine, TLineReader::TEnds::Lf);
    Key *current = nullptr;
    const bool read = reader.ForEach(
        [&](const QByteArray &bytes) {
            const QString line = QString::fromUtf8(bytes);
            const QString trimmed = line.trimmed();
            if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#')))
                return;
            if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
                const QStringList escapedParts = trimmed.mid(1, trimmed.size() - 2).split(QLatin1Char('/'));
                QStringList parts;
                bool ok = !escapedParts.isEmpty();
                for (const QString &e : escapedParts) {
                    QString part;
                    ok = ok && unescape(e, part) && !part.isEmpty() && !part.contains(QLatin1Char('\\'));
                    parts << part;
                }
                if (!ok) {
                    m_damaged = true;
                    current = nullptr;
                    return;
                }
                QStringList folded;
                for (const QString &p : parts)
                    folded << fold(p);
                const QString id = folded.join(idSeparator);
                current = &m_keys[id];
                if (current->Path.isEmpty())
                    current->Path = escapedParts.join(QLatin1Char('/'));
                return;
            }
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            QString name;
            QString value;
            const QString rawValue = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
            if (!current || eq < 0 || !unescape(line.left(eq).trimmed(), name) || rawValue.size() < 2
                || !rawValue.startsWith(QLatin1Char('"')) || !rawValue.endsWith(QLatin1Char('"'))
                || !unescape(rawValue.mid(1, rawValue.size() - 2), value)) {
                m_damaged = true;
                return;
            }
            Value &slot = current->Values[fold(name)];
            if (slot.Name.isEmpty())
                slot.Name = name;
            slot.Text = value;
        },
        [this] { m_damaged = true; });
    if (!read) {
        m_keys.clear();
        m_unreadable = true;
        reportUnreadable(file.errorString());
        return;
    }
    if (m_damaged)
        qWarning("Settings file %s holds lines that cannot be read; they are kept in %s.bad",
                 qPrintable(m_fileName), qPrintable(m_fileName));
}

void TRegistryStore::reportUnreadable(const QString &why)
{
    if (m_unreadableReported)
        return;
    m_unreadableReported = true;
    Prompt_Warning(QStringLiteral("The settings file %1 cannot be read (%2).\r\rThe program runs on its default "
                                  "settings and leaves the file as it is; changed settings are not kept.")
                       .arg(QDir::toNativeSeparators(m_fileName), why));
}

// Keeps the lines of a damaged settings file beside it: every line but the
// passwords' (the proxy's and the update server's, named "PW"), in a copy
// that only the user may read.
static void keepDamagedCopy(const QString &fileName)
{
    const QString secretName = QStringLiteral("PW");
    QFile damaged;
    if (!TextFile_OpenRead(damaged, fileName))
        return;
    QByteArrayList lines = damaged.read(kLargestFile).split('\n');
    lines.removeIf([&secretName](const QByteArray &line) {
        const QString text = QString::fromUtf8(line);
        const QString written = text.left(text.indexOf(QLatin1Char('='))).trimmed();
        QString name;
        return text.contains(QLatin1Char('=')) && fold(unescape(written, name) ? name : written) == fold(secretName);
    });
    const QString keep = fileName + QStringLiteral(".bad");
    QString why;
    if (!AtomicFile_Write(keep, lines.join('\n'), QFileDevice::ReadOwner | QFileDevice::WriteOwner, &why))
        qWarning("Settings file %s: its damaged lines could not be kept in %s: %s", qPrintable(fileName),
                 qPrintable(keep), qPrintable(why));
}

bool TRegistryStore::save()
{
    if (m_unreadable)
        return false;
    // Lines that could not be read would be lost by the rewrite: keep the
    // damaged file beside the new one first.
    if (m_damaged && QFile::exists(m_fileName))
        keepDamagedCopy(m_fileName);

    QString text = QStringLiteral("; QD70 Link settings\n");
    for (const Key &key : std::as_const(m_keys)) {
        text += QStringLiteral("\n[") + key.Path + QStringLiteral("]\n");
        for (const Value &v : key.Values)
            text += valueLine(v.Name, v.Text) + u'\n';
    }

    bool ok = false;
    OwnFolder_Make(QFileInfo(m_fileName).absolutePath());
    try {
        TAtomicFile file(m_fileName);
        // The user's alone from its creation on.
        file.SetPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (file.Open() && file.Write(text.toUtf8())) {
            ok = !commitHook() || commitHook()(file);
            if (ok)
                ok = file.Commit();
        }
    } catch (...) {
        ok = false; // the temporary file is dropped with the TAtomicFile
    }
    if (!ok) {
        load(); // back to what the file holds
        return false;
    }
    m_damaged = false;
    m_stamp = stampOf(m_fileName);
    return true;
}

bool TRegistryStore::KeyExists(TRegistryRoot root, const QString &keyPath)
{
    refresh();
    const QString id = keyId(root, keyPath);
    if (!id.contains(idSeparator) || m_keys.contains(id))
        return true;
    const QString prefix = id + idSeparator;
    const auto it = m_keys.lowerBound(prefix);
    return it != m_keys.end() && it.key().startsWith(prefix);
}

bool TRegistryStore::CreateKey(TRegistryRoot root, const QString &keyPath)
{
    if (KeyExists(root, keyPath))
        return true;
    QString display;
    const QString id = keyId(root, keyPath, &display);
    m_keys[id].Path = display;
    return save();
}

bool TRegistryStore::ValueExists(TRegistryRoot root, const QString &keyPath, const QString &name)
{
    return ReadString(root, keyPath, name).has_value();
}

std::optional<QString> TRegistryStore::ReadString(TRegistryRoot root, const QString &keyPath, const QString &name)
{
    refresh();
    const auto key = m_keys.constFind(keyId(root, keyPath));
    if (key == m_keys.constEnd())
        return std::nullopt;
    const auto value = key->Values.constFind(fold(name));
    if (value == key->Values.constEnd())
        return std::nullopt;
    return value->Text;
}

bool TRegistryStore::WriteString(TRegistryRoot root, const QString &keyPath, const QString &name,
                                 const QString &value)
{
    refresh();
    QString display;
    const QString id = keyId(root, keyPath, &display);
    const Value *held = nullptr;
    if (const auto key = m_keys.constFind(id); key != m_keys.constEnd())
        if (const auto slot = key->Values.constFind(fold(name)); slot != key->Values.constEnd())
            held = &*slot;
    // A value the file already holds is not written again: each write
    // rewrites the whole file and syncs it to the disk.
    if (held && held->Text == value && m_stamp.Exists && !m_damaged)
        return true;
    // A NUL in a name or value would have the line dropped as damaged at the
    // next start: it is not written, and the value held stays.
    if (name.contains(QChar(u'\0')) || value.contains(QChar(u'\0'))) {
        Prompt_Warning(QStringLiteral("The setting \"%1\" holds a NUL character, which the settings file %2 does not "
                                      "keep. It was not saved, and the setting stays as it was.")
                           .arg(PathName_Shown(name), QDir::toNativeSeparators(m_fileName)));
        return false;
    }
    // A line beyond the reader's bound would be dropped as damaged at the
    // next start: such a value is not written, and the one held stays.
    const qsizetype lineBytes = valueLine(held ? held->Name : name, value).toUtf8().size();
    if (lineBytes > kLongestLine) {
        Prompt_Warning(QStringLiteral("The setting \"%1\" (%2 characters) is too long for the settings file %3, "
                                      "whose lines hold at most %4. It was not saved, and the setting stays "
                                      "as it was.")
                           .arg(name)
                           .arg(value.size())
                           .arg(QDir::toNativeSeparators(m_fileName), TextFile_SizeText(kLongestLine)));
        return false;
    }
    Key &key = m_keys[id];
    if (key.Path.isEmpty())
        key.Path = display;
    Value &slot = key.Values[fold(name)];
    if (slot.Name.isEmpty())
        slot.Name = name;
    slot.Text = value;
    return save();
}

bool TRegistryStore::DeleteValue(TRegistryRoot root, const QString &keyPath, const QString &name)
{
    refresh();
    const auto key = m_keys.find(keyId(root, keyPath));
    if (key == m_keys.end() || key->Values.remove(fold(name)) == 0)
        return false;
    return save();
}

bool TRegistryStore::DeleteKey(TRegistryRoot root, const QString &keyPath)
{
    refresh();
    const QString id = keyId(root, keyPath);
    if (!id.contains(idSeparator))
        return false; // never the root itself
    const QString prefix = id + idSeparator;
    bool removed = m_keys.remove(id) > 0;
    for (auto it = m_keys.lowerBound(prefix); it != m_keys.end() && it.key().startsWith(prefix);) {
        it = m_keys.erase(it);
        removed = true;
    }
    return removed && save();
}

QStringList TRegistryStore::ValueNames(TRegistryRoot root, const QString &keyPath)
{
    refresh();
    QStringList names;
    const auto key = m_keys.constFind(keyId(root, keyPath));
    if (key != m_keys.constEnd())
        for (const Value &v : key->Values)
            names << v.Name;
    return names;
}

// ---- Accessor ---------------------------------------------------------------------------

void TRegistryAccessor::SetRootKey(TRegistryRoot root)
{
    CloseKey();
    m_root = root;
}

QString TRegistryAccessor::resolve(const QString &key) const
{
    if (key.startsWith(QLatin1Char('\\')) || !m_open)
        return TRegistryStore::SplitKeyPath(key).join(QLatin1Char('\\'));
    return (TRegistryStore::SplitKeyPath(m_current) + TRegistryStore::SplitKeyPath(key)).join(QLatin1Char('\\'));
}

bool TRegistryAccessor::OpenKey(const QString &key, bool canCreate)
{
    const QString path = resolve(key);
    TRegistryStore &store = TRegistryStore::Instance();
    const bool ok = canCreate ? store.CreateKey(m_root, path) : store.KeyExists(m_root, path);
    if (ok) {
        m_current = path;
        m_open = true;
    }
    return ok;
}

void TRegistryAccessor::CloseKey()
{
    m_current.clear();
    m_open = false;
}

bool TRegistryAccessor::KeyExists(const QString &key)
{
    return TRegistryStore::Instance().KeyExists(m_root, resolve(key));
}

bool TRegistryAccessor::ValueExists(const QString &name)
{
    return m_open && TRegistryStore::Instance().ValueExists(m_root, m_current, name);
}

std::optional<QString> TRegistryAccessor::ReadString(const QString &name)
{
    if (!m_open)
        return std::nullopt;
    return TRegistryStore::Instance().ReadString(m_root, m_current, name);
}

bool TRegistryAccessor::WriteString(const QString &name, const QString &value)
{
    return m_open && TRegistryStore::Instance().WriteString(m_root, m_current, name, value);
}
