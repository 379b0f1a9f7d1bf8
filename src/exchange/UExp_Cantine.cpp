/*
 * Exports a file for a month and canteen operation chosen in the tree into a folder the user
 * picks. The tree reports each move through selectionMoved, which sets the two labels and whether
 * the export button is enabled. prepare must run before use: it fills the status panels, marks the
 * operations already exported and selects the current month. Export checks the choice, asks before
 * a re-export or an overwrite, and then calls Canteen::writeExport with a progress callback. While
 * it runs, setWorking locks the controls, and after a success the tree's marks are read again.
 */
#include "UExp_Cantine.h"

#include "AppState.h"
#include "Canteen.h"
#include "CanteenTree.h"
#include "Clock.h"
#include "Errors.h"
#include "Formats.h"
#include "Labels.h"
#include "UDM.h"
#include "UHelpers.h"
#include "UiServices.h"

#include <QAction>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QVBoxLayout>

TfrmExp_Cantine::TfrmExp_Cantine(TDM &dm, AppState &state, QWidget *parent) : TBaseForm(dm, state, parent)
{
    setObjectName(QStringLiteral("frmExp_Cantine"));
    setWindowTitle(QStringLiteral("Exporter vers la cantine "));

    TreeView1 = new TCanteenTree(TCanteenTree::Palette::Export, state.CanteenOpsPerMonth, this);
    TreeView1->setMinimumWidth(200);
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);

    pnlMain = new QWidget(this);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    auto *heading = new QLabel(QStringLiteral("Exporter les soldes pour la cantine suivante : "), pnlMain);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    lMois = new QLabel(pnlMain);
    lMois->setObjectName(QStringLiteral("lMois"));
    lCantine = new QLabel(pnlMain);
    lCantine->setObjectName(QStringLiteral("lCantine"));
    QFont big = bold;
    big.setPointSize(14);
    for (QLabel *l : {lMois, lCantine}) {
        l->setFont(big);
        l->setStyleSheet(QStringLiteral("color: navy;"));
    }
    auto *grid = new QGridLayout(pnlMain);
    grid->addWidget(heading, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Mois"), pnlMain), 1, 0);
    grid->addWidget(lMois, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Cantine"), pnlMain), 2, 0);
    grid->addWidget(lCantine, 2, 1);
    grid->setRowStretch(3, 1);

    btnExport = CommandButton(this, "btnExport", QStringLiteral("&Exporter"), QStringLiteral("Lancer la procédure d'exportation des soldes"));
    btnClose = CommandButton(this, "btnClose", QStringLiteral("Fermer"), QString());
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->hide();
    popup = new QMenu(this);
    mnExport = popup->addAction(QStringLiteral("Exporter"));
    popup->addSeparator();
    mnClose = popup->addAction(QStringLiteral("Fermer"));

    auto *right = new QVBoxLayout;
    right->addWidget(pnlMain, 1);
    right->addWidget(ProgressBar1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnExport);
    buttons->addWidget(btnClose);
    right->addLayout(buttons);
    auto *body = new QHBoxLayout;
    body->addWidget(TreeView1);
    body->addLayout(right, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(m_status);
    resize(600, 560);

    connect(TreeView1, &TCanteenTree::selectionMoved, this, &TfrmExp_Cantine::selectionMoved);
    connect(btnExport, &QPushButton::clicked, this, &TfrmExp_Cantine::Export);
    connect(mnExport, &QAction::triggered, this, &TfrmExp_Cantine::Export);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(mnClose, &QAction::triggered, this, &QDialog::reject);
    // Maps a point given in the coordinates of `on` to the screen. The tree's signal gives its
    // point relative to the viewport, not the tree, which is why the tree's connection passes
    // TreeView1->viewport().
    const auto showPopup = [this](QWidget *on, const QPoint &at) { popup->popup(on->mapToGlobal(at)); };
    connect(TreeView1, &QWidget::customContextMenuRequested, this, [this, showPopup](const QPoint &at) { showPopup(TreeView1->viewport(), at); });
    // The form itself also opens the same menu, for right-clicks outside the tree.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this, showPopup](const QPoint &at) { showPopup(this, at); });
}

void TfrmExp_Cantine::prepare()
{
    statusPanel(1)->setText(QString::number(state().FiscalYear));
    statusPanel(2)->setText(Formats::formatDate(Clock::today()));
    // The marks come from the database, so operations exported in an earlier session show as done
    // before anything is selected.
    TreeView1->setMarks(Canteen::exportedOperations(dm()));
    TreeView1->selectMonthOf(Clock::today().month());
    // Called directly so the labels and the button match the initial selection as soon as the form
    // opens.
    selectionMoved(TreeView1->month(), TreeView1->operation());
}

void TfrmExp_Cantine::selectionMoved(int month, int operation)
{
    // Months are 1-based in the tree. QStringList::value gives an empty string for an index out of
    // range, so month 0 leaves the label blank instead of failing.
    lMois->setText(Labels::MonthNames().value(month - 1));
    // An operation of 0 or less means a month node with no operation chosen. It shows "Toutes",
    // and exporting is then impossible from the button.
    lCantine->setText(operation > 0 ? QString::number(operation) : QStringLiteral("Toutes"));
    btnExport->setEnabled(operation > 0);
}

void TfrmExp_Cantine::setWorking(bool working)
{
    // Once work ends, the button comes back only if an operation is still selected, not simply
    // when work stops.
    btnExport->setEnabled(!working && TreeView1->isOperationSelected());
    btnClose->setEnabled(!working);
    pnlMain->setEnabled(!working);
    // The tree is only tinted while working, not disabled.
    TreeView1->setStyleSheet(working ? QStringLiteral("QTreeWidget { background: rgb(240, 240, 240); }") : QString());
    ProgressBar1->setVisible(working);
    ui().setBusy(working);
}

void TfrmExp_Cantine::Export()
{
    const int month = TreeView1->month();
    const int operation = TreeView1->operation();
    // The button is already disabled without an operation, but the popup's Exporter action is
    // never disabled, so these checks are what stop an export reached from the menu.
    if (month == 0) {
        ShowInfoBox(QStringLiteral("Veuillez choisir un mois SVP !"));
        TreeView1->setFocus();
        return;
    }
    if (operation == 0) {
        ShowInfoBox(QStringLiteral("Veuillez choisir un numéro de cantine SVP !"));
        TreeView1->setFocus();
        return;
    }
    // exportDate holds the date of an earlier export of this month and operation, if there was
    // one. Answering No ends without any message.
    if (const auto first = Canteen::exportDate(dm(), month, operation)) {
        if (ShowMessageDialog(QStringLiteral("Le fichier Import/Export a déjà été exporté le ") + Formats::formatDate(*first) + QStringLiteral("\r")
                                  + QStringLiteral("Voulez-vous le réexporter une autre fois ?"),
                              Msg::Confirmation, Msg::YesNo)
            != Msg::mrYes)
            return;
    }
    const QString folder = ui().chooseFolder(QStringLiteral("Choisir l'emplacement"), state().ExeFolder);
    // An empty folder means the chooser was cancelled.
    if (folder.isEmpty())
        return;
    // The file name comes from the month and operation, so only a file for this same pair triggers
    // the overwrite question.
    if (QFileInfo::exists(folder + QLatin1Char('/') + CanteenFiles::exportFileName(month, operation))
        && ShowMessageDialog(QStringLiteral("Le fichier Import/Export existe déjà sur le support.\rVoulez-vous le remplacer ?"), Msg::Confirmation,
                             Msg::YesNo)
               != Msg::mrYes) {
        ShowInfoBox(QStringLiteral("Opération interrompue par l'utilisateur !"));
        return;
    }

    setWorking(true);
    // The guard puts the controls back on any exit, including a SilentAbort thrown from
    // writeExport. Branches that restore the controls themselves dismiss it first, so
    // setWorking(false) runs once and before their message box.
    auto restore = qScopeGuard([this]() { setWorking(false); });
    try {
        Canteen::writeExport(dm(), month, operation, folder, [this](int done, int total) {
            ProgressBar1->setMaximum(total);
            ProgressBar1->setValue(done);
            ui().pause(1);
        });
    } catch (const AppError &e) {
        restore.dismiss();
        setWorking(false);
        ShowErrorBox(e.message());
        return;
    } catch (const SilentAbort &) {
        return;
    }
    // Re-reading the marks shows the operation just exported as done, and a second export of it
    // will then ask for confirmation.
    TreeView1->setMarks(Canteen::exportedOperations(dm()));
    restore.dismiss();
    setWorking(false);
    ShowInfoBox(QStringLiteral("Exportation terminée !"));
}
