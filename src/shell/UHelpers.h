#pragma once

class QLineEdit;
class QWidget;

// The security alert of a window without the write right: an error box, then
// a silent abort of the command (throws SilentAbort, which the default handler
// does not show).
[[noreturn]] void WriteRefused();

// Window placement in the window settings file, one section per window name.
void SaveFormPlacement(QWidget *window);
// A window of fixed size (a dialog border) gets its position back but keeps its size.
void RestoreFormPlacement(QWidget *window);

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
