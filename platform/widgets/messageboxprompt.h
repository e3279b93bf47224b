// The prompt the program installs at start: Qt message boxes, centred over
// the active window, titled with the program's name unless a message names
// its own caption.
#pragma once

#include "platform/prompt.h"

#include <QString>

class QDialog;

// The width a window needs for its title to show whole in a title bar, and
// the message box or choice dialog widened to it (as a desktop would).
int MessageBox_TitleWidth(const QString &title);
void MessageBox_FitTitle(QDialog &box);
inline constexpr int TitleBarButtonRoom = 6; // line heights for the icon and the window's buttons

class TMessageBoxPrompt final : public TPrompt
{
public:
    explicit TMessageBoxPrompt(const QString &programName = QString()) : m_programName(programName) {}
    // The title of a message without a caption of its own.
    QString Caption(const TPromptRequest &request) const;
    TPromptAnswer Ask(const TPromptRequest &request) override;
    int Choose(const TPromptChoiceRequest &request) override;
    void Beep() override;

private:
    QString m_programName;
};
