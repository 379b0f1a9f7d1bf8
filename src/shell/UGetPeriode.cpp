/*
 * Builds the period dialog, keeps the last accepted period in one object shared by every window
 * for the whole run, and checks the answer before storing it. The constructor lays out two date
 * fields with calendar buttons, a month list and an optional establishment list, then fills the
 * dates from the shared period or from the current month. The date fields and the month list lock
 * each other: datesEdited enables the month only when both dates are blank, and monthChosen
 * disables the dates once a month is picked. Ok turns either input into a start and end date,
 * writes them and the establishment into the shared period, then accepts.
 */
#include "UGetPeriode.h"

#include "AppState.h"
#include "ClearingComboBox.h"
#include "Clock.h"
#include "Formats.h"
#include "UCalendar.h"
#include "UDM.h"
#include "UHelpers.h"
#include "UiServices.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// A function-local static is built on the first call and is the same object for the rest of the
// run, so a later dialog opens on the period chosen in an earlier one.
SharedPeriod &sharedPeriod()
{
    static SharedPeriod period;
    return period;
}

TfrmGetPeriode::TfrmGetPeriode(TDM &dm, AppState &state, const QString &heading, bool withEstablishment, QWidget *parent)
    : QDialog(parent), m_state(state)
{
    setObjectName(QStringLiteral("frmGetPeriode"));
    setWindowTitle(QStringLiteral("Période"));
    lReport = new QLabel(heading, this);
    lReport->setObjectName(QStringLiteral("lReport"));
    QFont bold = lReport->font();
    bold.setBold(true);
    lReport->setFont(bold);
    DateDeb = new QLineEdit(this);
    DateDeb->setObjectName(QStringLiteral("DateDeb"));
    DateFin = new QLineEdit(this);
    DateFin->setObjectName(QStringLiteral("DateFin"));
    btnDateD = new QToolButton(this);
    btnDateD->setObjectName(QStringLiteral("btnDateD"));
    btnDateF = new QToolButton(this);
    btnDateF->setObjectName(QStringLiteral("btnDateF"));
    AttachCalendar(DateDeb, btnDateD);
    AttachCalendar(DateFin, btnDateF);
    cmbMois = new QComboBox(this);
    cmbMois->setObjectName(QStringLiteral("cmbMois"));
    // The blank first entry makes index 0 mean no month, which puts the months at indexes 1 to 12;
    // Ok uses that index directly as the month number.
    cmbMois->addItem(QString());
    cmbMois->addItems({QStringLiteral("Janvier"), QStringLiteral("Février"), QStringLiteral("Mars"), QStringLiteral("Avril"), QStringLiteral("Mai"),
                       QStringLiteral("Juin"), QStringLiteral("Juillet"), QStringLiteral("Août"), QStringLiteral("Septembre"),
                       QStringLiteral("Octobre"), QStringLiteral("Novembre"), QStringLiteral("Décembre")});
    cmbEtab = new TClearingComboBox(this);
    cmbEtab->setObjectName(QStringLiteral("cmbEtab"));
    cmbEtab->setFont(ArabicFont(14));
    btnOk = CommandButton(this, "btnOk", QStringLiteral("OK"), QString());
    btnOk->setDefault(true);
    btnClose = CommandButton(this, "btnClose", QStringLiteral("Fermer"), QString());

    auto dateRow = [this](QLineEdit *e, QToolButton *b) {
        auto *row = new QHBoxLayout;
        row->addWidget(e);
        row->addWidget(b);
        return row;
    };
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Du : "), dateRow(DateDeb, btnDateD));
    form->addRow(QStringLiteral("Au : "), dateRow(DateFin, btnDateF));
    form->addRow(QStringLiteral("Mois : "), cmbMois);
    form->addRow(QStringLiteral("Etablissement d''accueil : "), cmbEtab);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lReport);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, &TfrmGetPeriode::Ok);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(DateDeb, &QLineEdit::textChanged, this, &TfrmGetPeriode::datesEdited);
    connect(DateFin, &QLineEdit::textChanged, this, &TfrmGetPeriode::datesEdited);
    connect(cmbMois, &QComboBox::currentIndexChanged, this, &TfrmGetPeriode::monthChosen);

    // Opening: the last period of the run, or this month.
    const SharedPeriod &last = sharedPeriod();
    const QDate today = Clock::today();
    // Each date falls back on its own; with nothing saved, a day in a 29-day February gives the
    // 1st to the 29th of that month through daysInMonth.
    const QDate start = last.start.isValid() ? last.start : QDate(today.year(), today.month(), 1);
    const QDate end = last.end.isValid() ? last.end : QDate(today.year(), today.month(), today.daysInMonth());
    DateDeb->setText(Formats::formatDate(start));
    DateFin->setText(Formats::formatDate(end));
    // The dates are filled, so these calls leave the date inputs enabled and the month list
    // disabled. They are made explicitly because setting index 0 on a list already at 0 emits no
    // change signal.
    cmbMois->setCurrentIndex(0);
    monthChosen();
    datesEdited();
    cmbEtab->setEnabled(withEstablishment);
    if (withEstablishment) {
        // Each establishment's trimmed Arabic label becomes the item text and its ID_ETAB becomes
        // the item data that Ok stores; the column positions are looked up by name for each row.
        fb::Query q(dm.MAIN_DB, QStringLiteral("SELECT * FROM T_ETAB ORDER BY LIBELLE_AR"));
        const fb::ResultSet rs = q.fetchAll();
        for (const auto &row : rs.rows)
            cmbEtab->addItem(row[size_t(rs.indexOf(QStringLiteral("LIBELLE_AR")))].toString().trimmed(),
                             row[size_t(rs.indexOf(QStringLiteral("ID_ETAB")))].toInt());
    }
    // Nothing is selected at the start, so Ok stores -1 unless the user picks an establishment.
    cmbEtab->setCurrentIndex(-1);
    ColourEditPanel(this, true);
}

// Connected to textChanged on both date fields, so it runs on every keystroke and on every setText
// that is not blocked.
void TfrmGetPeriode::datesEdited()
{
    // The month is offered only once both dates are erased.
    cmbMois->setEnabled(DateDeb->text().trimmed().isEmpty() && DateFin->text().trimmed().isEmpty());
}

void TfrmGetPeriode::monthChosen()
{
    // Index 0 (the blank entry) or -1 keeps the date inputs enabled; any month from 1 to 12
    // disables them, and Ok reads that disabled state as month mode.
    const bool dates = cmbMois->currentIndex() <= 0;
    for (QWidget *w : {static_cast<QWidget *>(DateDeb), static_cast<QWidget *>(DateFin), static_cast<QWidget *>(btnDateD),
                       static_cast<QWidget *>(btnDateF)})
        w->setEnabled(dates);
    // Recolours after the enabled states change, because ColourEditPanel chooses each field's
    // colour from whether it is enabled.
    ColourEditPanel(this, true);
}

void TfrmGetPeriode::Ok()
{
    QDate start, end;
    // The enabled state of the start field, set by monthChosen, decides whether the dates or the
    // month are used.
    if (DateDeb->isEnabled()) {
        start = Formats::parseDate(DateDeb->text());
        end = Formats::parseDate(DateFin->text());
        if (!start.isValid()) {
            ShowInfoBox(QStringLiteral("La Date de début période est incorrecte !"));
            DateDeb->setFocus();
            return;
        }
        if (!end.isValid()) {
            ShowInfoBox(QStringLiteral("La Date de fin période est incorrecte !"));
            DateFin->setFocus();
            return;
        }
        // Equal dates pass, so a one-day period is accepted.
        if (end < start) {
            ShowInfoBox(QStringLiteral("La date de début période est supérieure à la date fin période !"));
            DateDeb->setFocus();
            return;
        }
    } else {
        const int month = cmbMois->currentIndex();
        // The month is taken within the fiscal year held in the application state; month 2 of a
        // leap year gives the 1st to the 29th.
        start = QDate(m_state.FiscalYear, month, 1);
        end = QDate(m_state.FiscalYear, month, start.daysInMonth());
        // Signals are blocked so that writing the month's dates into the fields does not run
        // datesEdited and change the month list's state.
        const QSignalBlocker a(DateDeb), b(DateFin);
        DateDeb->setText(Formats::formatDate(start));
        DateFin->setText(Formats::formatDate(end));
    }
    SharedPeriod &shared = sharedPeriod();
    shared.start = start;
    shared.end = end;
    // Stores -1 whenever nothing is selected, including when the list was disabled and left empty.
    shared.establishment = cmbEtab->currentIndex() >= 0 ? cmbEtab->currentData().toInt() : -1;
    accept();
}
