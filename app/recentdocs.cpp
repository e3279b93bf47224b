/*
 * Keeps the lists of recent documents and recent folders and stores them, one section per list, in
 * a small INI store that is read and written whole. Loading goes from the file into the store's
 * sections, then into the groups; saving reloads the file first, replaces the two list sections
 * and writes everything back, so other sections survive. Sections and keys sit in lists that give
 * the order, with hashes from the lowered name to the list position, and each change must keep
 * both in step. AddItem carries the rules for the lists: no duplicates, newest first, limited
 * length.
 */
#include "app/recentdocs.h"

#include "model/appstate.h"
#include "platform/atomicfile.h"
#include "platform/linereader.h"
#include "platform/pathname.h"
#include "platform/prompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace {

// Folds A to Z only, so the keys of the hashes do not depend on locale and other letters stay
// distinct: "Ä" and "ä" remain two keys.
QString asciiLower(const QString &text)
{
    QString folded = text;
    for (QChar &c : folded)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return folded;
}

bool sameKey(const QString &a, const QString &b)
{
    // Folding never changes the length, so comparing sizes first spares two string copies for most
    // unequal pairs.
    return a.size() == b.size() && asciiLower(a) == asciiLower(b);
}

const QString kRecentDocuments = QStringLiteral("RecentDocuments");
const QString kRecentPaths = QStringLiteral("RecentPaths");
const QString kFileName = QStringLiteral("QD70LINK_RecentDocuments.ini");

} // namespace

// ---- INI file ---------------------------------------------------------------------
bool TIniFile::Load(const QString &fileName)
{
    // Both containers are emptied before any return, so neither a missing file nor a refused one
    // leaves data of an earlier load.
    m_sections.clear();
    m_sectionIndex.clear();
    if (!QFile::exists(fileName))
        return true;
    QFile file;
    if (TextFile_IsRefused(fileName, LargestFile) || !TextFile_OpenRead(file, fileName))
        return false;
    TLineReader reader(file, LongestLine);
    // Points into m_sections, whose storage may move when a section is appended. That happens only
    // at a header line, which sets the pointer anew.
    Section *current = nullptr;
    const bool read = reader.ForEach([&](const QByteArray &bytes) {
        const QString line = QString::fromUtf8(bytes).trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            return;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            current = &findOrAdd(line.mid(1, line.size() - 2).trimmed());
            return;
        }
        // The first "=" splits the line, so a value may contain more of them: "0=C:/a=b.prm" gives
        // key "0" and value "C:/a=b.prm". A line starting with "=" has no key, and one before the
        // first header has no section; both are dropped.
        const qsizetype eq = line.indexOf(u'=');
        if (current != nullptr && eq > 0)
            set(*current, line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    });
    // A read that fails midway must not pass for a shorter file, so the sections gathered so far
    // are discarded.
    if (!read) {
        m_sections.clear();
        m_sectionIndex.clear();
    }
    return read;
}

bool TIniFile::Save(const QString &fileName) const
{
    QString text;
    for (const Section &s : m_sections) {
        text += u'[' + s.Name + QStringLiteral("]\r\n");
        for (const auto &pair : s.Values)
            text += pair.first + u'=' + pair.second + QStringLiteral("\r\n");
        text += QStringLiteral("\r\n");
    }
    return AtomicFile_Write(fileName, text.toUtf8());
}

const TIniFile::Section *TIniFile::find(const QString &section) const
{
    // The pointer returned is good only until m_sections next changes.
    const auto found = m_sectionIndex.constFind(asciiLower(section));
    return found == m_sectionIndex.constEnd() ? nullptr : &m_sections[*found];
}

TIniFile::Section &TIniFile::findOrAdd(const QString &section)
{
    const QString folded = asciiLower(section);
    const auto found = m_sectionIndex.constFind(folded);
    if (found != m_sectionIndex.constEnd())
        return m_sections[*found];
    // The size before the append is the position the new section gets, so the index entry has to
    // come first. A header repeated in the file finds the existing section, and its keys are
    // merged into that one.
    m_sectionIndex.insert(folded, m_sections.size());
    m_sections.append({section, {}, {}});
    return m_sections.last();
}

void TIniFile::set(Section &section, const QString &key, const QString &value)
{
    const QString folded = asciiLower(key);
    const auto found = section.KeyIndex.constFind(folded);
    if (found != section.KeyIndex.constEnd()) {
        // A repeated key takes the last value but keeps its first place and spelling.
        section.Values[*found].second = value;
        return;
    }
    section.KeyIndex.insert(folded, section.Values.size());
    section.Values.append({key, value});
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    if (const Section *s = find(section)) {
        const auto found = s->KeyIndex.constFind(asciiLower(key));
        if (found != s->KeyIndex.constEnd())
            return s->Values[*found].second;
    }
    return def;
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    bool ok = false;
    // An absent key reads as an empty string, which toInt rejects, so absent, empty and
    // non-numeric values all give def.
    const int value = ReadString(section, key, QString()).toInt(&ok);
    return ok ? value : def;
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool def) const
{
    bool ok = false;
    const int value = ReadString(section, key, QString()).toInt(&ok);
    // Only numbers count: "0" is false, "1" or "-2" true, while a word such as "true" gives def.
    return ok ? value != 0 : def;
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    // Values are single lines: a line break would start a new key on reading.
    QString clean = value;
    // Each character is replaced on its own, so CR LF becomes two spaces.
    clean.replace(u'\r', u' ').replace(u'\n', u' ');
    set(findOrAdd(section), key, clean);
}

void TIniFile::EraseSection(const QString &section)
{
    m_sections.removeIf([&](const Section &s) { return sameKey(s.Name, section); });
    // Removing a section shifts the positions of those after it, so the whole index is rebuilt.
    m_sectionIndex.clear();
    for (qsizetype i = 0; i < m_sections.size(); ++i)
        m_sectionIndex.insert(asciiLower(m_sections[i].Name), i);
}

QStringList TIniFile::Keys(const QString &section) const
{
    QStringList keys;
    if (const Section *s = find(section))
        for (const auto &pair : s->Values)
            keys.append(pair.first);
    return keys;
}

// ---- Controller -------------------------------------------------------------------------
TRecentDocumentsController::TRecentDocumentsController()
{
    RecentDocuments.Tag = 0;
    CurrentFolder.Tag = 1;
    RecentPaths.Tag = 1;
}

int TRecentDocumentsController::FindItem(const TRecentGroup &group, const QString &path)
{
    // An empty path is compared like any other, which lets LoadGroup's empty entries collapse into
    // one.
    for (int i = 0; i < group.Items.size(); ++i)
        if (sameKey(group.Items[i].Hint, path))
            return i;
    return -1;
}

TRecentItem &TRecentDocumentsController::AddItem(TRecentGroup &group, const QString &path)
{
    const int found = FindItem(group, path);
    TRecentItem item;
    if (found >= 0) {
        // Taking the old entry out whole keeps its pin and the spelling under which it was first
        // added.
        item = group.Items.takeAt(found);
    } else {
        item.Caption = QFileInfo(path).fileName();
        item.Hint = path;
        QString shown = QDir::toNativeSeparators(path);
        // Without this, a path starting with separators, such as "/home/a.prm", would show a
        // leading "»"; it becomes "home » a.prm".
        while (shown.startsWith(QDir::separator()))
            shown.remove(0, 1);
        item.Description = shown.replace(QDir::separator(), QStringLiteral(" \u00BB "));
        item.ImageIndex = group.Tag;
    }
    group.Items.prepend(item);
    while (group.Items.size() > MaxItems)
        group.Items.removeLast();
    // The reference points into the list, so the caller must finish with it before the group
    // changes again.
    return group.Items.first();
}

bool TRecentDocumentsController::RemoveItem(TRecentGroup &group, int index)
{
    if (index < 0 || index >= group.Items.size())
        return false;
    group.Items.removeAt(index);
    return true;
}

void TRecentDocumentsController::Add(const QString &fileName)
{
    // A line of the list's file holds no line break: a name with one stays
    // off the lists rather than come back as another name.
    if (fileName.contains(u'\n') || fileName.contains(u'\r'))
        return;
    AddItem(RecentDocuments, fileName);
    // Two files of one folder give two documents but a single folder entry, which moves to the
    // top.
    AddItem(RecentPaths, Menu2_RecentFolderOf(fileName));
}

void TRecentDocumentsController::LoadGroup(TRecentGroup &group, const TIniFile &ini, const QString &section,
                                           QStringList *refused)
{
    group.Items.clear();
    // Without a usable Count the list stays empty, whatever entries the section holds.
    const int count = ini.ReadInteger(section, QStringLiteral("Count"), 0);
    // The entries are added from index count - 1 down to 0. An index the file
    // holds no key for adds an empty, unpinned entry, and a run of such
    // indexes adds it once as well as many times: so only the indexes the file
    // names are walked, with one empty entry for each run between them, and a
    // huge count costs nothing.
    std::vector<int> named;
    const QString pinned = QStringLiteral("Pinned");
    for (const QString &key : ini.Keys(section)) {
        // "3" and "3Pinned" both name index 3. "Count" is no number and falls out at toInt.
        const QString number = key.endsWith(pinned, Qt::CaseInsensitive) ? key.chopped(pinned.size()) : key;
        bool ok = false;
        const int n = number.toInt(&ok);
        if (ok && n >= 0 && n < count)
            named.push_back(n);
    }
    // Highest first, because AddItem puts each entry on top and index 0 must end there. Dropping
    // equal neighbours relies on this sort.
    std::sort(named.begin(), named.end(), std::greater<>());
    named.erase(std::unique(named.begin(), named.end()), named.end());
    const auto add = [&](int i) {
        const QString key = QString::number(i);
        const QString path = ini.ReadString(section, key, QString());
        // Opened, the name would be cut at its NUL: another file.
        if (PathName_HoldsNul(path)) {
            if (refused)
                refused->append(QStringLiteral("[%1] %2=%3").arg(section, key, PathName_Shown(path)));
            return;
        }
        TRecentItem &item = AddItem(group, path);
        // Set after AddItem, so when two indexes hold the same path, the lower one, added last,
        // decides the pin.
        item.Pinned = ini.ReadBool(section, key + pinned, false);
    };
    // With Count=5 and keys for 0 and 3 the calls are add(4), add(3), add(2), add(0). The second
    // empty entry is the first one moved up, so the list reads 0, empty, 3.
    int next = count - 1; // the highest index not yet added
    for (const int i : named) {
        if (next > i)
            add(next); // the run i + 1 .. next, without keys
        add(i);
        next = i - 1;
    }
    if (next >= 0)
        add(next);
}

void TRecentDocumentsController::SaveGroup(const TRecentGroup &group, TIniFile &ini, const QString &section)
{
    // Entries from a longer list would otherwise remain: after ten entries shrink to three, keys 3
    // to 9 must go. The section is then created anew behind the remaining ones.
    ini.EraseSection(section);
    ini.WriteString(section, QStringLiteral("Count"), QString::number(group.Items.size()));
    for (int i = 0; i < group.Items.size(); ++i) {
        const QString key = QString::number(i);
        ini.WriteString(section, key, group.Items[i].Hint);
        ini.WriteString(section, key + QStringLiteral("Pinned"),
                        group.Items[i].Pinned ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

void TRecentDocumentsController::LoadSections(const TIniFile &ini, QStringList *refused)
{
    LoadGroup(RecentDocuments, ini, kRecentDocuments, refused);
    LoadGroup(RecentPaths, ini, kRecentPaths, refused);
}

void TRecentDocumentsController::SaveSections(TIniFile &ini) const
{
    SaveGroup(RecentDocuments, ini, kRecentDocuments);
    SaveGroup(RecentPaths, ini, kRecentPaths);
}

void TRecentDocumentsController::LoadFromIniFile(const QString &fileName)
{
    // Checked ahead of Load, which would report the same refusal only as false, without a message
    // for the user.
    if (const std::optional<QString> refused =
            TextFile_RefusalMessage(fileName, TIniFile::LargestFile, QStringLiteral("a recent-documents file"))) {
        Prompt_Warning(*refused + QStringLiteral(" The lists of recent projects and folders start empty, and "
                                                 "are not saved into it."));
        RecentDocuments.Items.clear();
        RecentPaths.Items.clear();
        return;
    }
    TIniFile ini;
    // The result needs no check: a failed Load leaves no sections, and LoadSections then empties
    // both lists.
    ini.Load(fileName);
    // Gathered over both sections so that the user sees one warning, not one per entry.
    QStringList refused;
    LoadSections(ini, &refused);
    if (!refused.isEmpty())
        Prompt_Warning(QStringLiteral("The recent-documents file \"%1\" names a file or folder holding a NUL "
                                      "character, which no name holds:\r\r%2\r\rSuch an entry is left out of the "
                                      "lists and is not kept when they are next saved.")
                           .arg(QDir::toNativeSeparators(fileName), refused.join(QStringLiteral("\r"))));
}

bool TRecentDocumentsController::SaveToIniFile(const QString &fileName) const
{
    // Other sections of the file stay as they were; a file that could not be
    // read (or was refused) is not written over.
    TIniFile ini;
    // A missing file loads as empty and returns true, so the first save creates it.
    if (!ini.Load(fileName))
        return false;
    SaveSections(ini);
    return ini.Save(fileName);
}

QString Menu2_GetRecentDocumentsIniName()
{
    return VarDrive_ProgramFileForRead(kFileName);
}

QString Menu2_GetRecentDocumentsIniNameForWrite()
{
    return VarDrive_ProgramFileForWrite(kFileName);
}

QString Menu2_RecentFolderOf(const QString &fileName)
{
    // A relative name is resolved against the current directory, so the folder list receives full
    // paths.
    return QFileInfo(fileName).absolutePath();
}
