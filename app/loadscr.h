// The splash window shown while the program starts, and the rule that takes
// a project file name from the command line.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;

// The project file named by the command line, or an empty text. The whole
// command line loses a leading double-quoted copy of the program's path and
// the blank after it; when the rest names no existing file, the arguments
// (without the program) joined by single blanks are tried instead.
QString LoadScr_CommandLineFile(const QString &commandLine, const QString &programPath,
                                const QStringList &arguments,
                                const std::function<bool(const QString &)> &fileExists);

// The whole command line of a program started with these arguments (the
// first is the program), as the program's shell would hand it over.
QString LoadScr_CommandLineText(const QString &programPath, const QStringList &arguments);

// The look of the windows: "KCMC.bsk" in the program folder is a user skin (a
// Qt style sheet); a skin file that cannot be read gives the plain white look
// (with a warning that says why, when it comes into force); without one the
// default colourful look stays. Returns the skin's name ("UserSkin",
// "Office2019White" or "Office2019Colorful").
QString Skin_Apply(const QString &programFolder);
// A style sheet is a few kilobytes: a skin file larger than this is refused
// unread.
inline constexpr qint64 Skin_LargestFile = 1024 * 1024;

// The splash stays on top of every other window while it shows; so that it
// never covers a question that waits for the user, it steps aside as soon as
// any modal window of the program appears.
class TLoading : public QWidget
{
    Q_OBJECT

public:
    explicit TLoading(QWidget *parent = nullptr);

    // Takes the project name from the command line and applies the skin.
    void FormCreate(const QStringList &arguments);

    QLabel *lblUpdateSplash = nullptr;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
