#pragma once

#include <QDate>
#include <QDialog>

class QCalendarWidget;
class QLineEdit;
class QPushButton;
class QToolButton;

// The calendar window: double click or OK chooses the day, Esc cancels.
class TfrmCalendar : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCalendar(QWidget *parent = nullptr);
    QCalendarWidget *Calendar = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    QDate selectedDate() const;

    static constexpr int Width = 311;
    static constexpr int Height = 284;
};

// A date field: its calendar button (hint "Afficher le calendrier") and a
// double click on the field open the calendar (unless the field's double click
// does something else); OK puts the date DD/MM/YYYY.
void AttachCalendar(QLineEdit *field, QToolButton *button, bool doubleClickOpens = true);
