#pragma once

#include <QtCore/qcontainerfwd.h>

class QLabel;
class QPushButton;
class QLineEdit;
class QRect;
class QWidget;

// The security alert of a window without the write right: an error box, then
// a silent abort of the command (throws SilentAbort, which the default handler
// does not show).
[[noreturn]] void WriteRefused();

// Window placement in the window settings file, one section per window name.
void SaveFormPlacement(QWidget *window);
// A window of fixed size (a dialog border) gets its position back but keeps its
// size. A place that no screen shows any more is corrected (KeepOnScreen).
void RestoreFormPlacement(QWidget *window);

// A window is shown well enough when some screen shows at least 50 x 50 pixels
// of it and the whole height of its title strip (its top 30 pixels) over at
// least 50 pixels of width. Otherwise it goes to the middle of the primary
// screen, shrunk to fit when it is larger and resizable. The frame rectangle
// to use; screens: the available areas, the primary screen's first.
QRect FrameOnScreen(const QRect &frame, const QList<QRect> &screens, bool resizable = true);
// The same rule applied to a top-level window, on the present screens.
void KeepOnScreen(QWidget *window);

// Colours the entry fields placed directly on the panel: the edit colour when
// editable and enabled, the disabled colour otherwise.
void ColourEditPanel(QWidget *panel, bool editable);

// Entry fields for codes, logins and passwords: letters become upper case as typed.
void ForceUpperCase(QLineEdit *edit);
// Password fields: every character shown as "°".
void MaskWithDegree(QLineEdit *edit);

// Arabic entry fields and grid columns: right to left, bold Arabic type.
void MakeArabicField(QLineEdit *edit);
class QFont;
QFont ArabicFont(int pixelSize = 16);

// A password or code field: upper case, at most maxLength characters, masked with "°" or shown in clear.
QLineEdit *UpperCaseField(QWidget *parent, const char *objectName, int maxLength, bool masked);

// A label for a long text (a database path) that shows it whole when it fits,
// otherwise shortened in the middle; the whole text is its tooltip.
QLabel *ElidedLabel(const QString &text, QWidget *parent);

// A command button of a window: its object name, caption and hint; Enter in a
// field never presses it.
QPushButton *CommandButton(QWidget *parent, const char *name, const QString &text, const QString &hint);

// The big navy title of an entry sheet (the kind of receipt, expense or movement), with its shadow.
class QLabel;
QLabel *SheetTitleLabel(QWidget *parent, const char *name, const QString &text);
