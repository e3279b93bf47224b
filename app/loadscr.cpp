#include "app/loadscr.h"

#include "app/mainform.h"
#include "model/appstate.h"
#include "platform/linereader.h"
#include "platform/prompt.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QVBoxLayout>

QString LoadScr_CommandLineText(const QString &programPath, const QStringList &arguments)
{
    QString text = u'"' + programPath + u'"';
    for (int i = 1; i < arguments.size(); ++i)
        text += u' ' + arguments.at(i);
    return text;
}

QString LoadScr_CommandLineFile(const QString &commandLine, const QString &programPath,
                                const QStringList &arguments,
                                const std::function<bool(const QString &)> &fileExists)
{
    if (arguments.size() < 2)
        return QString();
    QString name = commandLine;
    const QString quotedProgram = u'"' + programPath + QStringLiteral("\" ");
    if (name.startsWith(quotedProgram))
        name.remove(0, quotedProgram.size());
    if (!name.isEmpty() && !fileExists(name))
        name = arguments.mid(1).join(u' ');
    return !name.isEmpty() && fileExists(name) ? name : QString();
}

namespace {

// The look of the windows: Fusion, with its standard icons made once. Each
// menu bar and tool bar asks for the extension button's icon as it is
// created; the plain style reads the icon's pictures anew each time (the
// first time loading every image plugin to learn their format).
class TSkinStyle : public QProxyStyle
{
public:
    TSkinStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {}

    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const override
    {
        const bool extension = icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton;
        if (option != nullptr && !extension)
            return QProxyStyle::standardIcon(icon, option, widget);
        const bool rightToLeft = widget != nullptr && widget->isRightToLeft();
        const int key = int(icon) * 2 + (rightToLeft ? 1 : 0);
        auto found = m_icons.constFind(key);
        if (found == m_icons.constEnd()) {
            // The extension buttons show only when a bar is too narrow: their
            // picture comes from the icon theme, when it is wanted.
            QIcon made;
            if (icon == SP_ToolBarHorizontalExtensionButton)
                made = QIcon::fromTheme(rightToLeft ? QStringLiteral("go-previous") : QStringLiteral("go-next"));
            else if (icon == SP_ToolBarVerticalExtensionButton)
                made = QIcon::fromTheme(QStringLiteral("go-down"));
            if (made.isNull())
                made = QProxyStyle::standardIcon(icon, option, widget);
            found = m_icons.insert(key, made);
        }
        return *found;
    }

private:
    mutable QHash<int, QIcon> m_icons;
};

QStyle *appliedStyle = nullptr;

void applyPalette(bool white)
{
    appliedStyle = new TSkinStyle;
    QApplication::setStyle(appliedStyle);
    QPalette palette = QApplication::style()->standardPalette();
    if (white) {
        palette.setColor(QPalette::Window, Qt::white);
        palette.setColor(QPalette::Button, QColor(0xf6, 0xf6, 0xf6));
        palette.setColor(QPalette::Highlight, QColor(0x60, 0x60, 0x60));
    } else {
        palette.setColor(QPalette::Window, QColor(0xf3, 0xf3, 0xf3));
        palette.setColor(QPalette::Highlight, QColor(0x2b, 0x57, 0x9a));
    }
    QApplication::setPalette(palette);
}

} // namespace

QString Skin_Apply(const QString &programFolder)
{
    // What the folder asks for: the skin's name and, for a user skin, its sheet.
    const QString path = programFolder + QStringLiteral("/KCMC.bsk");
    QString name = QStringLiteral("Office2019Colorful");
    QString sheet;
    QString refusal;
    if (QFile::exists(path)) {
        if (const std::optional<QByteArray> bytes =
                TextFile_ReadBounded(path, Skin_LargestFile, QStringLiteral("a skin file"), &refusal))
            sheet = QString::fromUtf8(*bytes).trimmed();
        name = sheet.isEmpty() ? QStringLiteral("Office2019White") : QStringLiteral("UserSkin");
    }
    // Said once (the splash and the main window's first showing both apply
    // the skin), until the file changes.
    static QString refusalSaid;
    if (!refusal.isEmpty() && refusal != refusalSaid)
        Prompt_Warning(refusal + QStringLiteral(" The plain skin is used."));
    refusalSaid = refusal;

    // Restyling repolishes every widget that exists: a skin already in force
    // is left as it is (the splash applies it before the windows are made).
    static QString appliedName;
    static QString appliedSheet;
    if (name == appliedName && sheet == appliedSheet && qApp->styleSheet() == sheet
        && QApplication::style() == appliedStyle)
        return name;
    appliedName = name;
    appliedSheet = sheet;

    applyPalette(name == QStringLiteral("Office2019White"));
    qApp->setStyleSheet(sheet);
    return name;
}

TLoading::TLoading(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Loading"));
    setFixedSize(588, 275);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    lblUpdateSplash = new QLabel(QStringLiteral("Checking for updates, please wait..."), this);
    lblUpdateSplash->setObjectName(QStringLiteral("lblUpdateSplash"));
    lblUpdateSplash->setStyleSheet(QStringLiteral("color: white;"));
    lblUpdateSplash->hide();
    layout->addWidget(lblUpdateSplash);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TLoading::showEvent(QShowEvent *event)
{
    // Watches the program's windows only while it shows.
    qApp->installEventFilter(this);
    QWidget::showEvent(event);
}

void TLoading::hideEvent(QHideEvent *event)
{
    qApp->removeEventFilter(this);
    QWidget::hideEvent(event);
}

bool TLoading::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched != this && watched->isWidgetType()) {
        const auto *window = static_cast<QWidget *>(watched);
        if (window->isWindow() && window->isModal())
            hide();
    }
    return QWidget::eventFilter(watched, event);
}

void TLoading::FormCreate(const QStringList &arguments)
{
    CommandLineFileExists = false;
    const QString programPath = QCoreApplication::applicationFilePath();
    const QString name = LoadScr_CommandLineFile(LoadScr_CommandLineText(programPath, arguments), programPath,
                                                 arguments, [](const QString &f) { return QFile::exists(f); });
    if (!name.isEmpty()) {
        CommandLineFile = name;
        CommandLineFileExists = true;
    }
    Skin_Apply(ProgramFolder);
}

void TLoading::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient background(0, 0, width(), height());
    background.setColorAt(0, QColor(0x1f, 0x3f, 0x6e));
    background.setColorAt(1, QColor(0x0d, 0x1b, 0x2e));
    p.fillRect(rect(), background);
    p.setPen(Qt::white);
    QFont title = font();
    title.setPointSize(28);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(30, 60, width() - 60, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("QD70 Link"));
    QFont sub = font();
    sub.setPointSize(12);
    p.setFont(sub);
    p.drawText(QRect(30, 120, width() - 60, 30), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Drive configuration software - loading..."));
}
