/*
 * A fixed-size modal date picker and the wiring that lets a date line edit open it. TfrmCalendar
 * shows a calendar widget in the French locale, with weeks starting on Sunday and today selected;
 * OK or activating a day accepts, and Annuler rejects. AttachCalendar connects a field's double
 * click (through an event filter owned by the field) and an optional tool button to
 * DoubleClickOpens::open. open builds the dialog on the stack, preselects the date parsed from the
 * field when that date is valid, runs it through ui().execModal, and writes the formatted choice
 * back only on Accepted.
 */
#include "UCalendar.h"

#include "Clock.h"
#include "Formats.h"
#include "UiServices.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCharFormat>
#include <QStyle>
#include <QToolButton>

TfrmCalendar::TfrmCalendar(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCalendar"));
    setWindowTitle(QStringLiteral("Calendrier"));
    setFixedSize(Width, Height);
    Calendar = new QCalendarWidget(this);
    Calendar->setObjectName(QStringLiteral("Calendar"));
    // The locale first: it sets a first day of its own.
    Calendar->setLocale(QLocale(QLocale::French, QLocale::France));
    Calendar->setFirstDayOfWeek(Qt::Sunday);
    Calendar->setSelectedDate(Clock::today());
    Calendar->setGridVisible(true);
    Calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Its own colours: white days on black, a red-brown title and week-day
    // row, the days of the neighbouring months silver.
    const QColor title(235, 138, 67);
    Calendar->setStyleSheet(QStringLiteral("QCalendarWidget QWidget#qt_calendar_navigationbar { background: rgb(235, 138, 67); }"));
    // The day grid is looked up by its internal object name; if it is not found, the palette step
    // is skipped and the grid keeps its default colours.
    if (auto *days = Calendar->findChild<QAbstractItemView *>(QStringLiteral("qt_calendar_calendarview"))) {
        QPalette p = days->palette();
        // Active and Inactive get the same colours so the grid looks the same when the dialog
        // loses focus; the selected day uses the title colour as its highlight.
        for (const auto group : {QPalette::Active, QPalette::Inactive}) {
            p.setColor(group, QPalette::Base, Qt::black);
            p.setColor(group, QPalette::Text, Qt::white);
            p.setColor(group, QPalette::Highlight, title);
            p.setColor(group, QPalette::HighlightedText, Qt::white);
        }
        p.setColor(QPalette::Disabled, QPalette::Text, QColor(192, 192, 192));
        days->setPalette(p);
    }
    QTextCharFormat header;
    header.setForeground(Qt::white);
    header.setBackground(title);
    header.setFontWeight(QFont::Bold);
    Calendar->setHeaderTextFormat(header);
    QTextCharFormat weekday;
    weekday.setForeground(Qt::white);
    // Walks Monday (1) to Sunday (7) so that every weekday header, weekends included, gets the
    // same plain white format in place of the per-day defaults.
    for (int d = Qt::Monday; d <= Qt::Sunday; ++d)
        Calendar->setWeekdayTextFormat(Qt::DayOfWeek(d), weekday);
    // The calendar fills the width and all but the bottom 40 px, which hold the two buttons.
    Calendar->setGeometry(0, 0, Width, Height - 40);

    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("Annuler"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    const int w = 75, h = 25;
    // Centres the pair: (311 - 150) / 2 = 80, so OK spans 80–155 and Annuler starts at 156, both
    // at y 284 - 33 = 251.
    const int left = (Width - 2 * w) / 2;
    btnOk->setGeometry(left, Height - 33, w, h);
    btnCancel->setGeometry(left + w + 1, Height - 33, w, h);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Activating a day (double click or Enter on the grid) accepts at once, without the OK button.
    connect(Calendar, &QCalendarWidget::activated, this, &QDialog::accept);
}

QDate TfrmCalendar::selectedDate() const
{
    return Calendar->selectedDate();
}

namespace {

class DoubleClickOpens : public QObject
{
public:
    // The filter's QObject parent is the field, so the filter is destroyed together with the
    // field.
    explicit DoubleClickOpens(QLineEdit *field) : QObject(field), m_field(field) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A disabled field lets the double click pass on; otherwise returning true consumes it, so
        // the line edit does not also handle it.
        if (event->type() == QEvent::MouseButtonDblClick && m_field->isEnabled()) {
            open(m_field);
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
    static void open(QLineEdit *field)
    {
        // Parented to the field's top-level window and destroyed when open returns; with an
        // unparsable or empty text, the constructor's today stays selected.
        TfrmCalendar calendar(field->window());
        const QDate current = Formats::parseDate(field->text());
        if (current.isValid())
            calendar.Calendar->setSelectedDate(current);
        // On Cancel or Esc the field's text is left untouched.
        if (ui().execModal(&calendar) == QDialog::Accepted)
            field->setText(Formats::formatDate(calendar.selectedDate()));
    }

private:
    QLineEdit *m_field;
};

} // namespace

void AttachCalendar(QLineEdit *field, QToolButton *button, bool doubleClickOpens)
{
    // The filter is owned by the field (see its constructor), so nothing needs to delete it here.
    if (doubleClickOpens)
        field->installEventFilter(new DoubleClickOpens(field));
    if (button) {
        // Tab goes from the date to the next field, as past any tool button.
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTip(QStringLiteral("Afficher le calendrier"));
        // A default icon is set only when the button has neither an icon nor text of its own.
        if (button->icon().isNull() && button->text().isEmpty())
            button->setIcon(button->style()->standardIcon(QStyle::SP_FileDialogDetailedView));
        // The field is the connection's context object, so the connection ends when the field is
        // destroyed.
        QObject::connect(button, &QToolButton::clicked, field, [field]() { DoubleClickOpens::open(field); });
    }
}
