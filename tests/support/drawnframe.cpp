#include "support/drawnframe.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace qd70test {

namespace {

QString lastToolError;

// What the X tool writes; empty when it fails. A failure while a window is
// polled is not the test's: the window manager may destroy a frame window
// between the tool's queries (it reframes a window shown again), and the
// poll asks again. Such callers pass transient, keep the failure for
// LastToolError() and report it only if the poll never succeeds.
QString xTool(const QString &program, const QStringList &arguments, bool transient = false)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        lastToolError = program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ")
                        + tool.errorString() + QLatin1Char(' ') + QString::fromLocal8Bit(tool.readAllStandardError());
        if (!transient)
            ADD_FAILURE() << qPrintable(lastToolError);
        return {};
    }
    return QString::fromLocal8Bit(tool.readAllStandardOutput());
}

QString windowId(unsigned long window)
{
    return QStringLiteral("0x") + QString::number(window, 16);
}

// The whole numbers of a property xprop writes ("NAME = 1, 1, 20, 5").
QList<int> propertyNumbers(const QStringList &target, const QString &name, bool transient = false)
{
    const QString text =
        xTool(QStringLiteral("xprop"), target + QStringList{QStringLiteral("-notype"), name}, transient);
    QList<int> numbers;
    const int equals = text.indexOf(QLatin1Char('='));
    if (equals < 0)
        return numbers; // "NAME:  not found."
    for (const QString &part : text.mid(equals + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int number = part.trimmed().toInt(&ok);
        if (!ok)
            return {};
        numbers << number;
    }
    return numbers;
}

// xwininfo's line "  Label:  value".
QString infoValue(const QString &info, const QString &label)
{
    const QRegularExpression line(QStringLiteral("^\\s*") + QRegularExpression::escape(label)
                                      + QStringLiteral(":\\s*(\\S+)"),
                                  QRegularExpression::MultilineOption);
    return line.match(info).captured(1);
}

} // namespace

std::optional<QRect> DrawnFrame(unsigned long window)
{
    const QString info = xTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), windowId(window)}, true);
    if (infoValue(info, QStringLiteral("Map State")) != QLatin1String("IsViewable"))
        return std::nullopt;
    // left, right, top, bottom
    const QList<int> extents = propertyNumbers({QStringLiteral("-id"), windowId(window)},
                                               QStringLiteral("_NET_FRAME_EXTENTS"), true);
    if (extents.size() != 4)
        return std::nullopt;
    const QRect client(infoValue(info, QStringLiteral("Absolute upper-left X")).toInt(),
                       infoValue(info, QStringLiteral("Absolute upper-left Y")).toInt(),
                       infoValue(info, QStringLiteral("Width")).toInt(), infoValue(info, QStringLiteral("Height")).toInt());
    return client.adjusted(-extents[0], -extents[2], extents[1], extents[3]);
}

bool Unmapped(unsigned long window)
{
    const QString info = xTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), windowId(window)}, true);
    return infoValue(info, QStringLiteral("Map State")) == QLatin1String("IsUnMapped");
}

QString LastToolError()
{
    return lastToolError;
}

QRect WorkArea()
{
    const QList<int> area = propertyNumbers({QStringLiteral("-root")}, QStringLiteral("_NET_WORKAREA"));
    return area.size() >= 4 ? QRect(area[0], area[1], area[2], area[3]) : QRect();
}

QString RectText(const QRect &r)
{
    return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

} // namespace qd70test
