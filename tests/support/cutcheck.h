// Finds what a window shows cut, without looking at pixels: a widget that
// reaches past its parent's edge, a caption narrower than its text (also the
// text our own controls paint: a switch's caption, a read-out), a list
// narrower than its longest entry, a column narrower than its widest cell.
#pragma once

#include <QString>
#include <QStringList>

class QComboBox;
class QWidget;

namespace qd70test {

// One line per cut ("<widget>: <what>") among the visible widgets of the
// window; empty when nothing is cut. The window is laid out first.
QStringList FindCuts(QWidget *window);

// The cut of a drop-down list's popup (opened, measured and closed again):
// empty when every entry shows whole.
QString FindPopupCut(QComboBox *list);

// A readable name of a widget for the lines above: its object name, caption
// or class, with the names of the widgets it sits in.
QString WidgetPath(const QWidget *widget);

} // namespace qd70test
