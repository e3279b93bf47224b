// The splash stays on top of every window while it shows: a question that
// waits for the user (the first-start question about updates, a message about
// the project named on the command line) must not end up behind it.
#include "app/loadscr.h"
#include "platform/prompt.h"
#include "platform/widgets/messageboxprompt.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(Splash, StepsAsideForAQuestionThatWaitsForTheUser)
{
    TMessageBoxPrompt boxes(QStringLiteral("KOVA QD70 Link Software"));
    const struct
    {
        const char *name;
        std::function<void()> ask;
    } questions[] = {
        {"message box",
         [] {
             Prompt_Ask(TPromptKind::Confirmation, QStringLiteral("Check for updates automatically?"),
                        TPromptButtons::YesNo);
         }},
        {"dialog",
         [] {
             QDialog dialog;
             dialog.exec();
         }},
    };
    for (const auto &question : questions) {
        SCOPED_TRACE(question.name);
        TLoading splash;
        splash.show();
        ASSERT_TRUE(splash.isVisible());
        TPrompt *previous = Prompt_Install(&boxes);
        bool asked = false;
        bool splashOverTheQuestion = true;
        QTimer::singleShot(0, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            asked = modal != nullptr;
            splashOverTheQuestion = splash.isVisible();
            if (modal)
                modal->close();
        });
        question.ask();
        Prompt_Install(previous);
        EXPECT_TRUE(asked);
        EXPECT_FALSE(splashOverTheQuestion);
    }

    // A window that asks nothing leaves the splash where it is.
    TLoading splash;
    splash.show();
    QWidget other;
    other.show();
    EXPECT_TRUE(splash.isVisible());
}

} // namespace
