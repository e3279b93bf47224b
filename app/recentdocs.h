// The recent projects and their folders, as the backstage view lists them,
// kept in "QD70LINK_RecentDocuments.ini" of the program folder.
#pragma once

#include <QList>
#include <QString>

// One entry of a list: caption = the name without its folder, hint = the full
// path (the key), description = the path with its separators shown as " » ".
struct TRecentItem
{
    QString Caption;
    QString Hint;
    QString Description;
    int ImageIndex = 0;
    bool Pinned = false;
};

// A list of at most 10 entries, most recent first. Tag is the image index of
// new entries (0 a document, 1 a folder).
struct TRecentGroup
{
    int Tag = 0;
    QList<TRecentItem> Items;
};

// A Windows-style INI file read whole and written back whole: sections keep
// their order and keys compare ignoring ASCII case. Lines that are neither a
// section nor a key are dropped.
class TIniFile
{
public:
    // False when the file exists but cannot be read; a missing file is empty.
    bool Load(const QString &fileName);
    // Writes under a temporary name and replaces the file only when complete.
    bool Save(const QString &fileName) const;

    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    int ReadInteger(const QString &section, const QString &key, int def) const;
    bool ReadBool(const QString &section, const QString &key, bool def) const;
    void WriteString(const QString &section, const QString &key, const QString &value);
    void EraseSection(const QString &section);
    // Keys of a section in file order.
    QStringList Keys(const QString &section) const;

private:
    struct Section
    {
        QString Name;
        QList<QPair<QString, QString>> Values;
    };
    const Section *find(const QString &section) const;
    QList<Section> m_sections;
};

class TRecentDocumentsController
{
public:
    static constexpr int MaxItems = 10;

    TRecentDocumentsController();

    TRecentGroup RecentDocuments; // FRecentDocuments
    TRecentGroup CurrentFolder;   // FCurrentFolder (nothing fills it)
    TRecentGroup RecentPaths;     // FRecentPaths

    // Both sections. Load: a missing or unreadable file gives empty lists.
    void LoadFromIniFile(const QString &fileName);
    bool SaveToIniFile(const QString &fileName) const;
    void LoadSections(const TIniFile &ini);
    void SaveSections(TIniFile &ini) const;
    static void LoadGroup(TRecentGroup &group, const TIniFile &ini, const QString &section);
    static void SaveGroup(const TRecentGroup &group, TIniFile &ini, const QString &section);

    // The file to the documents, its folder to the folders.
    void Add(const QString &fileName);
    // Index of the entry whose hint equals the path (ASCII case folded), else -1.
    static int FindItem(const TRecentGroup &group, const QString &path);
    // Finds or creates the entry, moves it to the top and trims the list; the index is 0.
    static TRecentItem &AddItem(TRecentGroup &group, const QString &path);
    // Removes the entry at the index when there is one.
    static bool RemoveItem(TRecentGroup &group, int index);
};

// The program's recent-documents file, for reading and for writing.
QString Menu2_GetRecentDocumentsIniName();
QString Menu2_GetRecentDocumentsIniNameForWrite();
// The folder of a file as the recent folders list it.
QString Menu2_RecentFolderOf(const QString &fileName);
