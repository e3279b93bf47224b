#include <QApplication>
#include <gtest/gtest.h>

#include "support/systemlocale.h"
#include "support/testenv.h"

int main(int argc, char **argv)
{
    // Windows are tested offscreen, on the screen of a common field laptop
    // (1366 x 768), which every window has to fit.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" QD70_SOURCE_DIR "/tests/support/laptopscreen.json");
    qd70test::isolateUserFolders();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    qd70test::SetUpLocaleRuns();
    return RUN_ALL_TESTS();
}
