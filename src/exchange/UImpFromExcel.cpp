/*
 * A dialog that loads a workbook's DETENU sheet into the database through ExcelImport. It has one
 * button per ExcelImport command, plus Importer, which chooses the workbook used by the commands
 * that name none. ChooseWorkbook checks that the file holds the sheet before recording its path.
 * Run resolves the workbook, lets ExcelImport::situation refuse it or ask for confirmations, then
 * reads the sheet and runs the command with a progress callback. setRunning locks every command
 * while a run is on, and unlocks btnInLibre only once a workbook has been chosen.
 */
#include "UImpFromExcel.h"

#include "AppState.h"
#include "Errors.h"
#include "ExcelImport.h"
#include "FbConnection.h"
#include "TextUtil.h"
#include "UHelpers.h"
#include "UiServices.h"
#include "Workbook.h"

#include <QAction>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QVBoxLayout>

TfrmImpFromExcel::TfrmImpFromExcel(TDM &dm, AppState &state, QWidget *parent) : TBaseForm(dm, state, parent)
{
    setObjectName(QStringLiteral("frmImpFromExcel"));
    setWindowTitle(QStringLiteral("Importation des Etudiants à partir d'Excel"));

    btnImporter = CommandButton(this, "btnImporter", QStringLiteral("Importer"), QString());
    btnClose = CommandButton(this, "btnClose", QStringLiteral("&Fermer"), QString());
    auto *grid = new QGridLayout;
    grid->addWidget(btnImporter, 0, 0);
    // at counts grid cells from 1, since btnImporter holds cell 0; with three cells per row, at 3
    // lands on row 1, column 0, and at 4 on row 1, column 1.
    int at = 1;
    for (const ExcelImport::Command &c : ExcelImport::commands()) {
        auto *b = CommandButton(this, c.objectName, QString::fromLatin1(c.caption), QString());
        commandButtons.insert(QString::fromLatin1(c.objectName), b);
        grid->addWidget(b, at / 3, at % 3);
        ++at;
        connect(b, &QPushButton::clicked, this, [this, &c]() { Run(c); });
    }
    // btnInLibre stays off until ChooseWorkbook accepts a file, which also enables mnAppliquer,
    // the menu item that runs the same command.
    commandButtons.value(QStringLiteral("btnInLibre"))->setEnabled(false);

    popup = new QMenu(this);
    mnImporter = popup->addAction(QStringLiteral("Importer"));
    mnAppliquer = popup->addAction(QStringLiteral("Appliquer"));
    mnAppliquer->setEnabled(false);
    popup->addSeparator();
    mnClose = popup->addAction(QStringLiteral("Fermer"));
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) { popup->popup(mapToGlobal(p)); });

    ProgressBar1 = new QProgressBar(m_status);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setFixedWidth(280);
    ProgressBar1->hide();
    m_status->addPermanentWidget(ProgressBar1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(bottom);
    layout->addWidget(m_status);
    resize(640, 360);

    connect(btnImporter, &QPushButton::clicked, this, &TfrmImpFromExcel::ChooseWorkbook);
    connect(mnImporter, &QAction::triggered, this, &TfrmImpFromExcel::ChooseWorkbook);
    connect(mnAppliquer, &QAction::triggered, this, [this]() { Run(ExcelImport::command("btnInLibre")); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(mnClose, &QAction::triggered, this, &QDialog::reject);
}

void TfrmImpFromExcel::prepare()
{
    statusPanel(0)->setText(QStringLiteral("LATIN"));
    statusPanel(1)->setText(state().CurrentLogin);
}

void TfrmImpFromExcel::setRunning(bool running)
{
    statusPanel(2)->setText(running ? QStringLiteral("En cours ...") : QString());
    ProgressBar1->setVisible(running);
    // A range of 0 to 0 shows a busy bar with no value, until Run sets the real row count.
    ProgressBar1->setRange(0, 0);
    for (QPushButton *b : commandButtons)
        b->setEnabled(!running && (b->objectName() != QLatin1String("btnInLibre") || !m_chosen.isEmpty()));
    btnImporter->setEnabled(!running);
    btnClose->setEnabled(!running);
    mnAppliquer->setEnabled(!running && !m_chosen.isEmpty());
    ui().setBusy(running);
}

void TfrmImpFromExcel::ChooseWorkbook()
{
    const QString path = ui().chooseOpenFile(QStringLiteral("Importer"), state().ExeFolder,
                                             QStringLiteral("Fichier Excel (*.xlsx *.xls)|*.XLSX;*.XLS"));
    if (path.isEmpty())
        return;
    // Read at once: a workbook without its sheet is said now, not at the load.
    try {
        // The sheet read here is thrown away; Run reads the file again when the command runs.
        Workbook::readSheet(path, QStringLiteral("DETENU"));
    } catch (const AppError &e) {
        ShowErrorBox(e.message());
        return;
    }
    m_chosen = path;
    commandButtons.value(QStringLiteral("btnInLibre"))->setEnabled(true);
    mnAppliquer->setEnabled(true);
}

void TfrmImpFromExcel::Run(const ExcelImport::Command &command)
{
    // A command that names a workbook looks for it under ExeFolder; one that names none uses the
    // chosen file. An empty path ends the run without any message.
    const QString path = command.workbook ? ExcelImport::findWorkbook(state().ExeFolder, QString::fromLatin1(command.workbook)) : m_chosen;
    if (path.isEmpty())
        return;
    // A refusal stops the run before any question is asked.
    const ExcelImport::Situation found = ExcelImport::situation(dm(), command);
    if (!found.refusal.isEmpty()) {
        ShowInfoBox(found.refusal);
        return;
    }
    const auto declined = [](const QString &question) { return ShowMessageDialog(question, Msg::Confirmation, Msg::YesNo) != Msg::mrYes; };
    // Both questions must be answered Yes: a No to either ends the run before the workbook is
    // read.
    if (found.detainees > 0
        && declined(QStringLiteral("Le registre contient déjà %1 détenu(s) : il sera remplacé par celui du classeur.\rContinuer ?").arg(found.detainees)))
        return;
    if (found.earlierRows > 0
        && declined(QStringLiteral("%1 ligne(s) de ce type ont déjà été importées d'un classeur.\rLes importer encore une fois ?").arg(found.earlierRows)))
        return;

    setRunning(true);
    // The guard restores the form on any exception that the catches below do not take.
    auto restore = qScopeGuard([this]() { setRunning(false); });
    ExcelImport::Outcome outcome;
    try {
        const Workbook::Sheet sheet = Workbook::readSheet(path, QStringLiteral("DETENU"));
        ProgressBar1->setRange(0, int(sheet.rows.size()));
        // The callback gets rows done and total rows, resets the range to the total and moves the
        // bar; ui().pause(0) is called on each step.
        outcome = ExcelImport::run(dm(), state(), command, sheet, [this](int done, int total) {
            ProgressBar1->setRange(0, total);
            ProgressBar1->setValue(done);
            ui().pause(0);
        });
    } catch (const fb::Error &e) {
        // Each catch dismisses the guard and restores the form itself, so the buttons are back
        // before the message box shows. A lost connection shows no box here.
        restore.dismiss();
        setRunning(false);
        if (!fb::isLostConnection(e))
            ShowErrorBox(e.message() + QStringLiteral("\rRien n'a été importé."));
        return;
    } catch (const AppError &e) {
        restore.dismiss();
        setRunning(false);
        ShowErrorBox(e.message());
        return;
    }
    restore.dismiss();
    setRunning(false);
    // Rows with no matching detainee are listed first; the end message is shown either way.
    if (!outcome.unmatched.isEmpty()) {
        ShowInfoBox(QStringLiteral("Lignes sans détenu de ce N° Ecrou, non importées :\r") + ListedLines(outcome.unmatched));
    }
    ShowInfoBox(QStringLiteral("Importation terminée !"));
}
