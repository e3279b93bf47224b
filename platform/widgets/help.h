// The program's help: binds the help file in the program folder and opens
// topics of it with the desktop's handler. One instance lives on the main
// window; the other windows ask through the main window's help routine.
#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QString>

#include <memory>

class TCustomHelp : public QObject
{
public:
    // The program folder is where the help file is looked for.
    explicit TCustomHelp(QObject *AOwner = nullptr,
                         QString programFolder = QCoreApplication::applicationDirPath());
    ~TCustomHelp() override;

    // The help file is the program folder plus the file-name part of Value
    // with its extension replaced by ".chm"; it is bound only when it exists,
    // otherwise nothing changes (but the place is remembered for the message).
    void SetChmFile(const QString &Value);
    // The bound help file, empty while none is bound.
    QString GetChmFile() const;
    // Where the last SetChmFile looked for the help file.
    QString LookedFor() const { return m_lookedFor; }

    // Opens a topic: without a bound file returns 0, opens nothing and tells
    // the user that the help file is not installed and where the program
    // looked; otherwise opens the help file with the desktop's handler and
    // returns 1 when the handler took it, else 0 (and says so).
    int HelpTopic(const QString &ATopic);

    // The page of a topic: its extension replaced by, or completed with, ".htm".
    static QString TopicPage(const QString &ATopic);

    QString ProgramFolder() const { return m_programFolder; }

private:
    struct Hook;
    std::unique_ptr<Hook> m_hhsHelp;
    QString m_programFolder;
    QString m_lookedFor;
};

class THelp : public TCustomHelp
{
public:
    using TCustomHelp::TCustomHelp;
};
