#include "platform/widgets/help.h"

#include "platform/prompt.h"
#include "platform/widgets/desktopopen.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

namespace {

// The file-name part of a path written with "\\" or "/" separators: the
// part after the last of either.
QString fileNamePart(const QString &path)
{
    return path.mid(std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/')) + 1);
}

QString replaceExtension(const QString &fileName, const QString &extension)
{
    const qsizetype dot = fileName.lastIndexOf('.');
    return (dot < 0 ? fileName : fileName.left(dot)) + extension;
}

} // namespace

// The bound help file; the desktop's handler shows it.
struct TCustomHelp::Hook
{
    QString helpFile;
};

TCustomHelp::TCustomHelp(QObject *AOwner, QString programFolder)
    : QObject(AOwner), m_programFolder(std::move(programFolder))
{
}

TCustomHelp::~TCustomHelp() = default;

void TCustomHelp::SetChmFile(const QString &Value)
{
    const QString name = replaceExtension(fileNamePart(Value), QStringLiteral(".chm"));
    const QString file = QDir(m_programFolder).filePath(name);
    m_lookedFor = file;
    if (!QFileInfo(file).isFile())
        return;
    if (!m_hhsHelp)
        m_hhsHelp = std::make_unique<Hook>();
    m_hhsHelp->helpFile = file;
}

QString TCustomHelp::GetChmFile() const
{
    return m_hhsHelp ? m_hhsHelp->helpFile : QString();
}

QString TCustomHelp::TopicPage(const QString &ATopic)
{
    return replaceExtension(ATopic, QStringLiteral(".htm"));
}

int TCustomHelp::HelpTopic(const QString &ATopic)
{
    if (!m_hhsHelp) {
        const QString place = m_lookedFor.isEmpty() ? QDir::toNativeSeparators(m_programFolder)
                                                    : QDir::toNativeSeparators(m_lookedFor);
        Prompt_Information(QStringLiteral("The help file is not installed.\r\rThe program looked for it here: %1")
                               .arg(place));
        return 0;
    }
    // The desktop's help viewers open the help file as a whole, at its
    // start page; they take no page of ours (TopicPage).
    Q_UNUSED(ATopic);
    if (Desktop_Open(QUrl::fromLocalFile(m_hhsHelp->helpFile)))
        return 1;
    Prompt_Warning(QStringLiteral("The help file %1 could not be opened: no program of this desktop opens it.")
                       .arg(QDir::toNativeSeparators(m_hhsHelp->helpFile)));
    return 0;
}
