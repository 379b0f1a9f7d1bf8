/*
 * A fiscal-year chooser with a two-step flow. The dialog picks a year through the spin box, mouse
 * clicks on the big label and the arrow keys; every change goes through the spin box's
 * valueChanged to showYear, which colours the label by whether the year exists and caches each
 * answer in m_shownExists. Ok accepts first and then calls moveTo. moveTo switches AppState and
 * the data module to the chosen year. A missing year is allowed only when it is the one after the
 * year in use; it is built with FiscalYears::BuildNextYear after a warning outside January. Any
 * failure puts the state and the database back on the year that was in use.
 */
#include "UChangeYear.h"

#include "AppState.h"
#include "Clock.h"
#include "Errors.h"
#include "FiscalYears.h"
#include "UDM.h"
#include "UHelpers.h"
#include "UiServices.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QVBoxLayout>

TfrmChangeYear::TfrmChangeYear(TDM &dm, AppState &state, QWidget *parent) : QDialog(parent), m_dm(dm), m_state(state)
{
    setObjectName(QStringLiteral("frmChangeYear"));
    setWindowTitle(QStringLiteral("Changer l'Exercice"));
    lYear = new QLabel(this);
    lYear->setObjectName(QStringLiteral("lYear"));
    QFont big(QStringLiteral("Arial"));
    big.setPixelSize(64);
    big.setBold(true);
    lYear->setFont(big);
    lYear->setAlignment(Qt::AlignCenter);
    lYear->installEventFilter(this);
    UpDown1 = new QSpinBox(this);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    // Values outside 1900–3000 are clamped by the spin box; when clamping leaves the value
    // unchanged, valueChanged does not fire and the label stays as it is.
    UpDown1->setRange(1900, 3000);
    UpDown1->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    btnOk = CommandButton(this, "btnOk", QStringLiteral("OK"), QString());
    btnCancel = CommandButton(this, "btnCancel", QStringLiteral("Annuler"), QString());
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->addWidget(new QLabel(m_state.DatabaseUser, StatusBar1));
    StatusBar1->addWidget(new QLabel(QString::number(m_state.FiscalYear), StatusBar1));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lYear);
    layout->addWidget(UpDown1, 0, Qt::AlignHCenter);
    layout->addWidget(new QLabel(QStringLiteral("Cliquer sur les flèches pour changer l'exercice"), this), 0, Qt::AlignHCenter);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar1);

    connect(UpDown1, &QSpinBox::valueChanged, this, &TfrmChangeYear::showYear);
    connect(btnOk, &QPushButton::clicked, this, &TfrmChangeYear::Ok);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    UpDown1->setValue(m_state.FiscalYear);
    // Called directly because setValue emits nothing when the fiscal year equals the spin box's
    // current value, and the label would then stay empty.
    showYear();
}

int TfrmChangeYear::year() const
{
    return UpDown1->value();
}

void TfrmChangeYear::setYear(int year)
{
    UpDown1->setValue(year);
}

void TfrmChangeYear::showYear()
{
    lYear->setText(QString::number(year()));
    // Black for a year that exists, silver for one not made yet.
    if (!m_shownExists.contains(year()))
        m_shownExists.insert(year(), year() == m_state.FiscalYear || FiscalYears::yearExists(m_dm, year()));
    const bool exists = m_shownExists.value(year());
    lYear->setStyleSheet(exists ? QStringLiteral("QLabel { color: black; }") : QStringLiteral("QLabel { color: silver; }"));
}

bool TfrmChangeYear::eventFilter(QObject *watched, QEvent *event)
{
    // Only presses on the label are handled: left adds one, right subtracts one, and any other
    // button is swallowed without a change.
    if (watched == lYear && event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            setYear(year() + 1);
        else if (mouse->button() == Qt::RightButton)
            setYear(year() - 1);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmChangeYear::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right: setYear(year() + 1); return;
    case Qt::Key_Down:
    case Qt::Key_Left: setYear(year() - 1); return;
    // Every other key, Esc and Enter among them, keeps QDialog's default behaviour.
    default: QDialog::keyPressEvent(event);
    }
}

void TfrmChangeYear::Ok()
{
    // The year is read before accept() hides the window, so any message from moveTo appears after
    // the dialog has closed; picking the year already in use does nothing.
    const int chosen = year();
    accept();
    if (chosen != m_state.FiscalYear)
        moveTo(chosen);
}

bool TfrmChangeYear::moveTo(int chosen)
{
    const int current = m_state.FiscalYear;
    // Asked again through FiscalYears rather than from the label's cache, so the decision uses a
    // fresh answer.
    const bool exists = FiscalYears::yearExists(m_dm, chosen);
    if (!exists) {
        // Only the year after the one in use is built, from it.
        if (chosen != current + 1) {
            ShowInfoBox(QStringLiteral("L'exercice %1 n'existe pas : seul l'exercice %2 peut être initialisé, à partir de l'exercice %3.")
                            .arg(chosen)
                            .arg(current + 1)
                            .arg(current));
            return false;
        }
        // Outside January the user must answer Yes to go on; any other answer leaves everything as
        // it was.
        if (Clock::today().month() != 1
            && ShowMessageDialog(QStringLiteral("Vous êtes sur le point d'initialiser un nouvel exercie !\r\rCette opération devrait se faire début janvier. "
                                                "Si vous le faites maintenant, vous aurez des problèmes de manque d'informations dans l'exercice "
                                                "prochain.\r\rVoulez-vous continuer, malgré tout ?"),
                                 Msg::Warning, Msg::YesNo)
                   != Msg::mrYes)
            return false;
    }
    // The busy cursor stays for the rest of the function, message boxes included.
    BusyCursor busy;
    // Restores the year, recomputes the path and reopens; a failure on this reopen is only
    // reported.
    const auto backOnCurrent = [&]() {
        m_state.FiscalYear = current;
        m_state.updateDatabasePath();
        try {
            m_dm.OpenYearDatabase();
        } catch (const AppError &e) {
            ShowErrorBox(e.message());
        }
    };
    // Stays default-constructed when the year already exists, and is still handed to reportText at
    // the end.
    FiscalYears::ClosingReport report;
    if (!exists) {
        try {
            report = FiscalYears::BuildNextYear(m_dm);
        } catch (const AppError &e) {
            backOnCurrent();
            ShowInfoBox(QStringLiteral("L'exercice %1 n'a pas été créé : rien n'a été modifié.\rVous êtes remis sur l'exercice %2\r\r")
                            .arg(chosen)
                            .arg(current)
                            + e.message());
            return false;
        }
    }
    // Year, then path, then open: the same order backOnCurrent uses when it returns to the current
    // year.
    m_state.FiscalYear = chosen;
    m_state.updateDatabasePath();
    try {
        m_dm.OpenYearDatabase();
    } catch (const AppError &) {
        backOnCurrent();
        // By this point backOnCurrent has run, so the number shown is the year that was in use.
        ShowInfoBox(QStringLiteral("Impossible de changer l'exercice ! Il n'est, peut être, pas initialisé.\rVous êtes remis sur l'exercice ")
                    + QString::number(m_state.FiscalYear));
        return false;
    }
    {
        // The info window lives only for this block: it stays up through the 1.5 s pause and
        // closes before the report appears.
        auto info = ui().openInfos(QStringLiteral("Vous êtes sur l'exercice ") + QString::number(chosen), false);
        ui().pause(1500);
    }
    const QString notes = FiscalYears::reportText(report, current);
    // An empty report text shows no box.
    if (!notes.isEmpty())
        ShowInfoBox(notes);
    return true;
}
