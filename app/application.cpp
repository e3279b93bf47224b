#include "app/application.h"

#include "app/mainform.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMargins>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QVariant>
#include <QWindow>

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

const char *const PlaceProperty = "qd70FramePlace";

// The frame the window manager says it drew around the window (the X
// property _NET_FRAME_EXTENTS), in the window's pixels, rounded up; none
// where it says nothing. The toolkit's own guess at the frame may leave out
// a border the window manager draws around its frame window.
std::optional<QMargins> reportedFrame(const QWidget *window)
{
#if QT_CONFIG(xcb)
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr || window->internalWinId() == 0)
        return std::nullopt;
    xcb_connection_t *connection = x11->connection();
    static const xcb_atom_t extents = [connection] {
        const char name[] = "_NET_FRAME_EXTENTS";
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
        const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }();
    if (extents == XCB_ATOM_NONE)
        return std::nullopt;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, xcb_window_t(window->internalWinId()), extents, XCB_ATOM_CARDINAL, 0, 4),
        nullptr);
    std::optional<QMargins> frame;
    if (reply != nullptr && reply->type == XCB_ATOM_CARDINAL && reply->format == 32
        && xcb_get_property_value_length(reply) == 4 * 4) {
        // left, right, top, bottom in device pixels
        const auto *sides = static_cast<const std::uint32_t *>(xcb_get_property_value(reply));
        const qreal ratio = window->devicePixelRatioF();
        const auto logical = [ratio](std::uint32_t side) { return int(std::ceil(side / ratio - 1e-9)); };
        frame = QMargins(logical(sides[0]), logical(sides[2]), logical(sides[1]), logical(sides[3]));
    }
    std::free(reply);
    return frame;
#else
    Q_UNUSED(window);
    return std::nullopt;
#endif
}

// Where the window stands on the screen as the X server has it, which the
// toolkit learns only later after the window manager framed it; none where
// the program does not run on X.
std::optional<QPoint> serverPlace(const QWidget *window)
{
#if QT_CONFIG(xcb)
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    const QScreen *screen = window->screen();
    if (x11 == nullptr || x11->connection() == nullptr || window->internalWinId() == 0 || screen == nullptr)
        return std::nullopt;
    xcb_connection_t *connection = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_translate_coordinates_reply_t *reply = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, xcb_window_t(window->internalWinId()), root, 0, 0),
        nullptr);
    if (reply == nullptr)
        return std::nullopt;
    // The screen's corner stays where it is; within it the toolkit scales.
    const QPoint native(reply->dst_x, reply->dst_y);
    std::free(reply);
    // On a fractional scale the toolkit's own rounding of the place is kept
    // (the server's place, scaled, may land a pixel off it).
    const qreal ratio = window->devicePixelRatioF();
    if (ratio != std::floor(ratio))
        return std::nullopt;
    const QPoint corner = screen->geometry().topLeft();
    return corner + (native - corner) / int(ratio);
#else
    Q_UNUSED(window);
    return std::nullopt;
#endif
}

// Whose word on where a window stands counts: the toolkit's (which knows at
// once where the program moved it), or, just after the window manager framed
// it, the X server's (the toolkit learns the window's new place only later).
enum class PlaceBy { Toolkit, Server };

// What the window manager's frame adds around the window, once the window
// manager has framed it (none before: a frame is drawn only after the window
// shows, and the offscreen platform draws none): as the window manager
// reports it, else as the toolkit sees it.
QMargins drawnFrame(const QWidget *window, PlaceBy by = PlaceBy::Toolkit)
{
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    // Just after the framing, the toolkit may not have seen the frame yet
    // that the window manager has drawn (and reported).
    if (outer == inner && by == PlaceBy::Toolkit)
        return {};
    if (const std::optional<QMargins> reported = reportedFrame(window); reported && !reported->isNull())
        return *reported;
    if (outer == inner)
        return {};
    QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                   outer.bottom() - inner.bottom());
    // The window manager draws in device pixels, and the toolkit rounds them
    // to the nearest logical pixel: on a fractional scale a side rounded down
    // would let the frame pass the screen's edge by a device pixel.
    const qreal ratio = window->devicePixelRatioF();
    if (ratio != std::floor(ratio)) {
        const auto up = [](int side) { return side > 0 ? side + 1 : side; };
        frame = QMargins(up(frame.left()), up(frame.top()), up(frame.right()), up(frame.bottom()));
    }
    return frame;
}

// The frame last drawn around a window of the program: the best guess for a
// window the window manager has not framed yet.
QMargins &lastDrawnFrame()
{
    static QMargins frame;
    return frame;
}

// The window's frame: as drawn, else as drawn around the last window framed.
QMargins expectedFrame(const QWidget *window)
{
    const QMargins drawn = drawnFrame(window);
    if (!drawn.isNull()) {
        lastDrawnFrame() = drawn;
        return drawn;
    }
    return lastDrawnFrame();
}

// Windows fitted as they showed, before the window manager had framed them:
// fitted again once it has.
std::vector<QPointer<QWidget>> &unframedWindows()
{
    static std::vector<QPointer<QWidget>> windows;
    return windows;
}

bool isUnframed(const QWidget *window)
{
    const auto &windows = unframedWindows();
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

// The window is larger than before along a side (not when it first gets a size).
bool grew(const QResizeEvent &event)
{
    const QSize before = event.oldSize();
    return before.isValid()
           && (event.size().width() > before.width() || event.size().height() > before.height());
}

void forgetUnframed(const QWidget *window)
{
    auto &windows = unframedWindows();
    windows.erase(std::remove_if(windows.begin(), windows.end(),
                                 [window](const QPointer<QWidget> &w) { return w.isNull() || w == window; }),
                  windows.end());
}

// The frame's place for a dialog that shows: where it stood when it was
// closed, else centred over the window it is opened from (its owner, else
// the active window, else the main window), else where its code put it;
// none when nothing places it (the window manager then does).
std::optional<QPoint> dialogPlace(QDialog *dialog, const QMargins &frame)
{
    const QVariant place = dialog->property(PlaceProperty);
    if (place.isValid())
        return place.toPoint();
    // A dialog its code placed before showing keeps that place.
    if (dialog->testAttribute(Qt::WA_Moved))
        return dialog->pos();
    QWidget *over = dialog->parentWidget() != nullptr ? dialog->parentWidget()->window() : QApplication::activeWindow();
    if (over == nullptr || over == dialog || !over->isVisible())
        over = MainForm;
    if (over == nullptr || over == dialog || !over->isVisible())
        return std::nullopt;
    QRect outer(QPoint(0, 0), dialog->size().grownBy(frame));
    outer.moveCenter(over->frameGeometry().center());
    return outer.topLeft();
}

// Where the frame of the window stands: by the window and the frame drawn
// around it, else (not framed yet) where the window was put.
QPoint framePlace(const QWidget *window, const QMargins &drawn, PlaceBy by = PlaceBy::Toolkit)
{
    if (drawn.isNull())
        return window->pos();
    std::optional<QPoint> inner;
    if (by == PlaceBy::Server)
        inner = serverPlace(window);
    return inner.value_or(window->geometry().topLeft()) - QPoint(drawn.left(), drawn.top());
}

// Moves the window so that its frame stands at the place. The toolkit moves
// a window by the frame it sees, which may be smaller than the one drawn.
void moveFrameTo(QWidget *window, const QMargins &drawn, const QPoint &place, PlaceBy by = PlaceBy::Toolkit)
{
    const QPoint now = framePlace(window, drawn, by);
    if (place != now)
        window->move(window->pos() + (place - now));
}

// The frame's place for a window that shows. A window that has a place of
// its own (put there by its code, or framed before) keeps it, else none.
std::optional<QPoint> windowPlace(QWidget *window, const QMargins &frame)
{
    if (auto *dialog = qobject_cast<QDialog *>(window))
        return dialogPlace(dialog, frame);
    const QMargins drawn = drawnFrame(window);
    if (window->testAttribute(Qt::WA_Moved) || !drawn.isNull())
        return framePlace(window, drawn);
    return std::nullopt;
}

// Fits a window into the available area of the screen its frame stands on
// (by its centre), the frame at the place given; without a place only its
// size, and the window manager places it.
void fitOnScreen(QWidget *window, const QMargins &frame, const std::optional<QPoint> &place,
                 PlaceBy by = PlaceBy::Toolkit)
{
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    const QSize decoration(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QScreen *screen = nullptr;
    QRect outer(place.value_or(QPoint(0, 0)), window->size() + decoration);
    if (place)
        screen = QGuiApplication::screenAt(outer.center());
    if (screen == nullptr)
        screen = window->screen();
    if (screen == nullptr)
        return;
    const QRect room = screen->availableGeometry();
    if (!place)
        outer.moveTopLeft(room.topLeft());
    const QRect fitted = Application_FitFrame(outer, decoration, window->minimumSize(), room);
    const QSize size = fitted.size() - decoration;
    if (size != window->size())
        window->resize(size);
    if (place)
        moveFrameTo(window, drawnFrame(window, by), fitted.topLeft(), by);
}

// A window that showed before its frame was drawn is fitted again, from
// where the window manager put it, as soon as the frame is there.
void fitFramedWindows()
{
    const std::vector<QPointer<QWidget>> waiting = unframedWindows();
    for (const QPointer<QWidget> &window : waiting) {
        if (window.isNull())
            continue;
        const QMargins drawn = drawnFrame(window, PlaceBy::Server);
        if (drawn.isNull())
            continue;
        forgetUnframed(window);
        lastDrawnFrame() = drawn;
        if (window->isVisible())
            fitOnScreen(window, drawn, framePlace(window, drawn, PlaceBy::Server), PlaceBy::Server);
    }
}

// A window the window manager has framed, that grew past the available area
// of its screen while open: moved to stand within it again (one larger than
// the area to its top left corner, the title bar within reach). Its size is
// kept: a window grows by what it shows, or is sized so by its code, and a
// window the user resizes stays within the screen by itself.
void fitGrownWindow(QWidget *window)
{
    const Qt::WindowType kind = window->windowType();
    if ((kind != Qt::Window && kind != Qt::Dialog)
        || (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        return;
    const QMargins frame = drawnFrame(window);
    const QScreen *screen = window->screen();
    if (frame.isNull() || screen == nullptr)
        return;
    const QPoint place = framePlace(window, frame);
    const QRect outer(place, window->size().grownBy(frame));
    const QRect room = screen->availableGeometry();
    if (room.contains(outer))
        return;
    const QSize decoration(frame.left() + frame.right(), frame.top() + frame.bottom());
    moveFrameTo(window, frame, Application_FitFrame(outer, decoration, window->size(), room).topLeft());
}

// Along one side: where the frame starts, as long as it is, in the room.
int fitSpan(int start, int length, int roomStart, int roomLength)
{
    return std::clamp(start, roomStart, std::max(roomStart, roomStart + roomLength - length));
}

} // namespace

QRect Application_FitFrame(const QRect &frame, const QSize &decoration, const QSize &minimum, const QRect &room)
{
    const QSize size = (frame.size() - decoration).boundedTo(room.size() - decoration).expandedTo(minimum);
    const QSize outer = size + decoration;
    return {QPoint(fitSpan(frame.left(), outer.width(), room.left(), room.width()),
                   fitSpan(frame.top(), outer.height(), room.top(), room.height())),
            outer};
}

void Application_PlaceWindow(QObject *receiver, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Expose) {
        auto *widget = qobject_cast<QWidget *>(receiver);
        // A framed window that grew while open (a panel that shows, a longer
        // text) past the available area moves back into it. One still to be
        // fitted as it is framed is left to that.
        if (type == QEvent::Resize && widget != nullptr && widget->isWindow() && widget->isVisible()
            && grew(*static_cast<QResizeEvent *>(event)) && !isUnframed(widget))
            fitGrownWindow(widget);
        // The window manager's framing moves the window (or, by its gravity,
        // only exposes it).
        if (unframedWindows().empty())
            return;
        if ((widget != nullptr && widget->isWindow()) || qobject_cast<QWindow *>(receiver) != nullptr)
            fitFramedWindows();
        return;
    }
    if (type != QEvent::Hide && type != QEvent::Show)
        return;
    auto *window = qobject_cast<QWidget *>(receiver);
    if (window == nullptr || !window->isWindow())
        return;
    const Qt::WindowType kind = window->windowType();
    if (kind != Qt::Window && kind != Qt::Dialog)
        return;
    auto *dialog = qobject_cast<QDialog *>(window);
    if (type == QEvent::Hide) {
        forgetUnframed(window);
        // pos() is the frame's place on the screen.
        if (dialog != nullptr)
            dialog->setProperty(PlaceProperty, dialog->pos());
        return;
    }
    const QMargins frame = expectedFrame(window);
    fitOnScreen(window, frame, windowPlace(window, frame));
    if (drawnFrame(window).isNull()) {
        forgetUnframed(window);
        unframedWindows().emplace_back(window);
    }
}

bool TQD70Application::notify(QObject *receiver, QEvent *event)
{
    Application_PlaceWindow(receiver, event);
    return MainForm_RunGuarded([&] { return QApplication::notify(receiver, event); });
}
