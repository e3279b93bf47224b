#include "app/recentdocs.h"

#include "model/appstate.h"
#include "platform/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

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
    return a.size() == b.size() && asciiLower(a) == asciiLower(b);
}

const QString kRecentDocuments = QStringLiteral("RecentDocuments");
const QString kRecentPaths = QStringLiteral("RecentPaths");
const QString kFileName = QStringLiteral("QD70LINK_RecentDocuments.ini");

} // namespace

// ---- INI file ---------------------------------------------------------------------
bool TIniFile::Load(const QString &fileName)
{
    m_sections.clear();
    QFile file(fileName);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString text = QString::fromUtf8(file.readAll());
    Section *current = nullptr;
    for (QString line : text.split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            current = nullptr;
            for (Section &s : m_sections)
                if (sameKey(s.Name, name))
                    current = &s;
            if (current == nullptr) {
                m_sections.append({name, {}});
                current = &m_sections.last();
            }
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (current == nullptr || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        bool replaced = false;
        for (auto &pair : current->Values)
            if (sameKey(pair.first, key)) {
                pair.second = value;
                replaced = true;
            }
        if (!replaced)
            current->Values.append({key, value});
    }
    return true;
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
    for (const Section &s : m_sections)
        if (sameKey(s.Name, section))
            return &s;
    return nullptr;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    if (const Section *s = find(section))
        for (const auto &pair : s->Values)
            if (sameKey(pair.first, key))
                return pair.second;
    return def;
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    bool ok = false;
    const int value = ReadString(section, key, QString()).toInt(&ok);
    return ok ? value : def;
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool def) const
{
    bool ok = false;
    const int value = ReadString(section, key, QString()).toInt(&ok);
    return ok ? value != 0 : def;
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    // Values are single lines: a line break would start a new key on reading.
    QString clean = value;
    clean.replace(u'\r', u' ').replace(u'\n', u' ');
    Section *target = nullptr;
    for (Section &s : m_sections)
        if (sameKey(s.Name, section))
            target = &s;
    if (target == nullptr) {
        m_sections.append({section, {}});
        target = &m_sections.last();
    }
    for (auto &pair : target->Values)
        if (sameKey(pair.first, key)) {
            pair.second = clean;
            return;
        }
    target->Values.append({key, clean});
}

void TIniFile::EraseSection(const QString &section)
{
    m_sections.removeIf([&](const Section &s) { return sameKey(s.Name, section); });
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
        item = group.Items.takeAt(found);
    } else {
        item.Caption = QFileInfo(path).fileName();
        item.Hint = path;
        QString shown = QDir::toNativeSeparators(path);
        while (shown.startsWith(QDir::separator()))
            shown.remove(0, 1);
        item.Description = shown.replace(QDir::separator(), QStringLiteral(" \u00BB "));
        item.ImageIndex = group.Tag;
    }
    group.Items.prepend(item);
    while (group.Items.size() > MaxItems)
        group.Items.removeLast();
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
    AddItem(RecentDocuments, fileName);
    AddItem(RecentPaths, Menu2_RecentFolderOf(fileName));
}

void TRecentDocumentsController::LoadGroup(TRecentGroup &group, const TIniFile &ini, const QString &section)
{
    group.Items.clear();
    int count = ini.ReadInteger(section, QStringLiteral("Count"), 0);
    // Keys past the highest one present all read as empty paths, which fold
    // into one entry: a huge count need not be walked.
    int highest = -1;
    for (const QString &key : ini.Keys(section)) {
        bool ok = false;
        const int n = key.toInt(&ok);
        if (ok && n >= 0)
            highest = std::max(highest, n);
    }
    count = std::min(count, highest + 2);
    for (int i = count - 1; i >= 0; --i) {
        const QString key = QString::number(i);
        TRecentItem &item = AddItem(group, ini.ReadString(section, key, QString()));
        item.Pinned = ini.ReadBool(section, key + QStringLiteral("Pinned"), false);
    }
}

void TRecentDocumentsController::SaveGroup(const TRecentGroup &group, TIniFile &ini, const QString &section)
{
    ini.EraseSection(section);
    ini.WriteString(section, QStringLiteral("Count"), QString::number(group.Items.size()));
    for (int i = 0; i < group.Items.size(); ++i) {
        const QString key = QString::number(i);
        ini.WriteString(section, key, group.Items[i].Hint);
        ini.WriteString(section, key + QStringLiteral("Pinned"),
                        group.Items[i].Pinned ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

void TRecentDocumentsController::LoadSections(const TIniFile &ini)
{
    LoadGroup(RecentDocuments, ini, kRecentDocuments);
    LoadGroup(RecentPaths, ini, kRecentPaths);
}

void TRecentDocumentsController::SaveSections(TIniFile &ini) const
{
    SaveGroup(RecentDocuments, ini, kRecentDocuments);
    SaveGroup(RecentPaths, ini, kRecentPaths);
}

void TRecentDocumentsController::LoadFromIniFile(const QString &fileName)
{
    TIniFile ini;
    ini.Load(fileName);
    LoadSections(ini);
}

bool TRecentDocumentsController::SaveToIniFile(const QString &fileName) const
{
    // Other sections of the file stay as they were.
    TIniFile ini;
    ini.Load(fileName);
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
    return QFileInfo(fileName).absolutePath();
}
