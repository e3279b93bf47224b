// The recent projects and their folders, as the backstage view lists them,
// kept in "QD70LINK_RecentDocuments.ini" of the program folder.
#pragma once

#include <QHash>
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
// section nor a key, and lines longer than any the file holds, are dropped.
// CR LF, LF or a lone CR end a line (a value is written without line breaks).
class TIniFile
{
public:
    // Bounds of the recent-documents file: two lists of ten entries, each a
    // key and a path (at most 4096 bytes on this system) and a pin flag, take
    // less than 100 KB; a line of 16 KB holds any key and path, and a file of
    // 1 MB ten times the largest valid one.
    static constexpr qsizetype LongestLine = 16 * 1024;
    static constexpr qint64 LargestFile = 1024 * 1024;

    // False when the file exists but cannot be read, is not a regular file,
    // or is far larger than the file can validly be; a missing file is empty.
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
        QHash<QString, qsizetype> KeyIndex; // by ASCII-lowered key
    };
    const Section *find(const QString &section) const;
    Section &findOrAdd(const QString &section);
    static void set(Section &section, const QString &key, const QString &value);
    QList<Section> m_sections;
    QHash<QString, qsizetype> m_sectionIndex; // by ASCII-lowered name
};

class TRecentDocumentsController
{
public:
    static constexpr int MaxItems = 10;

    TRecentDocumentsController();

    TRecentGroup RecentDocuments; // FRecentDocuments
    TRecentGroup CurrentFolder;   // FCurrentFolder (nothing fills it)
    TRecentGroup RecentPaths;     // FRecentPaths

    // Both sections. Load: a missing or unreadable file gives empty lists (a
    // file far too large to be one is refused with a message, and so is each
    // entry holding a NUL character, which is left out). Save: false,
    // and the file left as it is, when the file there cannot be read.
    void LoadFromIniFile(const QString &fileName);
    bool SaveToIniFile(const QString &fileName) const;
    // An entry naming a path that holds a NUL is left out; refused (when
    // given) gets "[section] key=path" of each.
    void LoadSections(const TIniFile &ini, QStringList *refused = nullptr);
    void SaveSections(TIniFile &ini) const;
    static void LoadGroup(TRecentGroup &group, const TIniFile &ini, const QString &section,
                          QStringList *refused = nullptr);
    static void SaveGroup(const TRecentGroup &group, TIniFile &ini, const QString &section);

    // The file to the documents, its folder to the folders. A name with a
    // line break is left off: the list's file could not hold it whole.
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
