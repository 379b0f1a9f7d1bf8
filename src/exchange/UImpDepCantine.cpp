/*
 * Reads a canteen expense file (*.dat) into m_import, lists the detainees whose balance it would
 * make negative, and applies the expenses on the date chosen in edDateCant. Open must succeed
 * before Apply. It clears the previous file, reads the new one, fills the grid and labels, reports
 * departed detainees and sets m_applyEnabled. Apply checks write access and the date, then asks
 * whether to replace an earlier import of the same operation and whether to change departed
 * detainees' accounts. It lists unknown registration numbers, then writes with progress and clears
 * m_applyEnabled, so each Open allows one Apply. Print previews the negative-balance report built
 * from the same lines as the grid.
 */
#include "UImpDepCantine.h"

#include "AppState.h"
#include "Clock.h"
#include "Errors.h"
#include "FbConnection.h"
#include "Formats.h"
#include "Labels.h"
#include "TextUtil.h"
#include "UDM.h"
#include "UHelpers.h"
#include "UPreview.h"
#include "URptListSld_Negatif.h"
#include "UiServices.h"

#include <QAction>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmImpDepCantine::TfrmImpDepCantine(TDM &dm, AppState &state, QWidget *parent) : TBaseForm(dm, state, parent)
{
    setObjectName(QStringLiteral("frmImpDepCantine"));
    setWindowTitle(QStringLiteral("Importation des dépenses cantine"));
    accessObject = QStringLiteral("mnImpDepCantine");

    lMois = new QLabel(this);
    lMois->setObjectName(QStringLiteral("lMois"));
    lCantine = new QLabel(this);
    lCantine->setObjectName(QStringLiteral("lCantine"));
    QFont big = lMois->font();
    big.setBold(true);
    big.setPointSize(12);
    for (QLabel *l : {lMois, lCantine}) {
        l->setFont(big);
        l->setStyleSheet(QStringLiteral("color: green;"));
        l->setMinimumWidth(90);
    }
    edDateCant = new QDateEdit(this);
    edDateCant->setObjectName(QStringLiteral("edDateCant"));
    edDateCant->setDisplayFormat(QLatin1String(Formats::DateFormat));
    edDateCant->setCalendarPopup(true);

    btnOpen = CommandButton(this, "btnOpen", QStringLiteral("Ouvrir"), QStringLiteral("Ouvrir le fichier d'importation"));
    btnApply = CommandButton(this, "btnApply", QStringLiteral("&Appliquer"), QStringLiteral("Lancer la procédure d'importation des dépenses de cantine"));
    btnPrint = CommandButton(this, "btnPrint", QStringLiteral("Imprimer"), QStringLiteral("Imprimer le listing"));
    btnClose = CommandButton(this, "btnClose", QStringLiteral("Fermer"), QString());
    popup = new QMenu(this);
    mnOpen = popup->addAction(QStringLiteral("Importer"));
    mnApply = popup->addAction(QStringLiteral("Appliquer"));
    mnPrint = popup->addAction(QStringLiteral("Imprimer"));
    popup->addSeparator();
    mnClose = popup->addAction(QStringLiteral("Fermer"));

    grdImpDep = new QTableWidget(0, 5, this);
    grdImpDep->setObjectName(QStringLiteral("grdImpDep"));
    grdImpDep->setHorizontalHeaderLabels({QStringLiteral("N° Ecrou"), QStringLiteral("Nom"), QStringLiteral("Anc.Sld"), QStringLiteral("Dép.Cant"),
                                          QStringLiteral("Solde")});
    QFont small = grdImpDep->horizontalHeader()->font();
    small.setPointSize(8);
    grdImpDep->horizontalHeader()->setFont(small);
    grdImpDep->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdImpDep->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdImpDep->setSelectionMode(QAbstractItemView::SingleSelection);
    grdImpDep->verticalHeader()->hide();
    const int widths[] = {90, 260, 110, 110, 110};
    for (int c = 0; c < 5; ++c)
        grdImpDep->setColumnWidth(c, widths[c]);
    grdImpDep->horizontalHeader()->setStretchLastSection(true);

    // The progress bar sits in the status bar as a permanent widget rather than in the form's
    // layout.
    ProgressBar1 = new QProgressBar(m_status);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setMaximumWidth(220);
    m_status->addPermanentWidget(ProgressBar1);
    ProgressBar1->hide();

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Mois"), this));
    top->addWidget(lMois);
    top->addWidget(new QLabel(QStringLiteral("Cantine"), this));
    top->addWidget(lCantine);
    top->addWidget(new QLabel(QStringLiteral("Date cantine"), this));
    top->addWidget(edDateCant);
    top->addStretch(1);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnOpen, btnApply, btnPrint})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto *heading = new QLabel(QStringLiteral("Détenus ayant un solde négatif"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addLayout(top);
    layout->addWidget(heading);
    layout->addWidget(grdImpDep, 1);
    layout->addWidget(m_status);
    resize(760, 480);

    connect(btnOpen, &QPushButton::clicked, this, &TfrmImpDepCantine::Open);
    connect(mnOpen, &QAction::triggered, this, &TfrmImpDepCantine::Open);
    connect(btnApply, &QPushButton::clicked, this, &TfrmImpDepCantine::Apply);
    connect(mnApply, &QAction::triggered, this, &TfrmImpDepCantine::Apply);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmImpDepCantine::Print);
    connect(mnPrint, &QAction::triggered, this, &TfrmImpDepCantine::Print);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(mnClose, &QAction::triggered, this, &QDialog::reject);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) { popup->popup(mapToGlobal(at)); });
    grdImpDep->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grdImpDep, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { popup->popup(grdImpDep->viewport()->mapToGlobal(at)); });

    // Applying and printing both need a file that has been read, so they start disabled.
    setCommand(btnApply, mnApply, false);
    setCommand(btnPrint, mnPrint, false);
}

void TfrmImpDepCantine::prepare()
{
    statusPanel(1)->setText(QString::number(state().FiscalYear));
    // Defaults to today. Apply checks whatever date is here through dateRefusal against the fiscal
    // year.
    edDateCant->setDate(Clock::today());
}

// Keeps each button and its popup action in the same state, so neither path can reach a command
// the other has disabled.
void TfrmImpDepCantine::setCommand(QPushButton *button, QAction *item, bool enabled)
{
    button->setEnabled(enabled);
    item->setEnabled(enabled);
}

void TfrmImpDepCantine::setWorking(bool working)
{
    setCommand(btnClose, mnClose, !working);
    setCommand(btnOpen, mnOpen, !working);
    // Apply comes back after work only while m_applyEnabled holds. Print is not handled here: Open
    // sets it from the grid's row count.
    setCommand(btnApply, mnApply, !working && m_applyEnabled);
    ProgressBar1->setVisible(working);
    ui().setBusy(working);
}

void TfrmImpDepCantine::Open()
{
    const QString path = ui().chooseOpenFile(QStringLiteral("Ouvrir le fichier d'importation"), state().ExeFolder, QStringLiteral("Dat files (*.dat)|*.DAT"));
    if (path.isEmpty())
        return;
    setCommand(btnPrint, mnPrint, false);
    // The file read replaces the one before: until it is read whole, nothing can be applied.
    m_applyEnabled = false;
    // Clearing the import, grid and labels before reading means a failed or empty read leaves no
    // trace of the previous file.
    m_import.reset();
    grdImpDep->setRowCount(0);
    lMois->clear();
    lCantine->clear();
    setWorking(true);
    auto restore = qScopeGuard([this]() { setWorking(false); });
    try {
        Canteen::Import import = Canteen::Import::read(dm(), path);
        // An empty file is refused and never stored, so m_import stays empty and Apply and Print
        // return at once.
        if (import.empty()) {
            restore.dismiss();
            setWorking(false);
            ShowInfoBox(QStringLiteral("Le fichcer d'import est vide !"));
            return;
        }
        m_import = std::move(import);
    } catch (const AppError &e) {
        restore.dismiss();
        setWorking(false);
        // A lost database connection gets no error box here.
        if (!fb::isLostConnection(e))
            ShowErrorBox(e.message());
        return;
    }
    // Both labels take their values from the file itself, not from any choice made in the form.
    lMois->setText(Labels::MonthNames().value(m_import->month() - 1));
    lCantine->setText(QString::number(m_import->operation()));
    fillGrid();
    // Apply is enabled only after the grid holds the file's lines.
    m_applyEnabled = true;
    restore.dismiss();
    setWorking(false);
    // Printing is offered only when at least one detainee would go negative.
    setCommand(btnPrint, mnPrint, grdImpDep->rowCount() > 0);
    reportDeparted();
}

void TfrmImpDepCantine::fillGrid()
{
    const auto &lines = m_import->negatives();
    // The maximum is the file's record count while the grid holds only the negative lines. Setting
    // the value to the maximum at the end shows the bar full. The bar is visible at this point
    // because Open is still in its working state.
    ProgressBar1->setMaximum(int(m_import->file().records.size()));
    grdImpDep->setRowCount(int(lines.size()));
    QFont arabic = ArabicFont(16);
    arabic.setBold(true);
    const auto cell = [this](int row, int column, const QString &text, Qt::Alignment align) {
        auto *item = new QTableWidgetItem(text);
        item->setTextAlignment(align);
        grdImpDep->setItem(row, column, item);
        return item;
    };
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    for (int r = 0; r < int(lines.size()); ++r) {
        const auto &l = lines[size_t(r)];
        cell(r, 0, l.number, Qt::AlignCenter);
        cell(r, 1, l.name, Qt::AlignCenter)->setFont(arabic);
        // The trailing space keeps right-aligned amounts off the cell border.
        cell(r, 2, Formats::formatMoney(l.oldBalance) + QLatin1Char(' '), right);
        cell(r, 3, Formats::formatMoney(l.spent) + QLatin1Char(' '), right);
        cell(r, 4, Formats::formatMoney(l.balance()) + QLatin1Char(' '), right);
    }
    ProgressBar1->setValue(ProgressBar1->maximum());
}

void TfrmImpDepCantine::reportDeparted()
{
    const auto &departed = m_import->departed();
    if (departed.empty())
        return;
    QStringList lines;
    for (const auto &d : departed) {
        QString line = d.number + QStringLiteral(" - ") + d.name + QStringLiteral(" : ") + Formats::formatMoney(d.inFile).trimmed();
        // The earlier amount appears only when it is not zero, so a first import shows just the
        // file's amount.
        if (!d.earlier.isZero())
            line += QStringLiteral(" (importation précédente : ") + Formats::formatMoney(d.earlier).trimmed() + QLatin1Char(')');
        lines << line;
    }
    // Informs only: the Yes/No choice for these detainees comes later, in askDeparted during
    // Apply.
    ShowInfoBox(QStringLiteral("Détenus sortis de l'établissement concernés par ce fichier :\r") + ListedLines(lines)
                + QStringLiteral("\rL'application vous demandera s'il faut aussi modifier leurs comptes."));
}

bool TfrmImpDepCantine::confirmReplacement()
{
    const auto &earlier = m_import->earlier();
    // With no earlier import of this month and operation, there is nothing to replace and Apply
    // goes on without a question.
    if (earlier.count == 0)
        return true;
    const QString text = QStringLiteral("La cantine %1 du mois de %2 a déjà été importée : %3 dépense(s) pour un total de %4.\r")
                             .arg(m_import->operation())
                             .arg(Labels::MonthNames().value(m_import->month() - 1))
                             .arg(earlier.count)
                             .arg(Formats::formatMoney(earlier.total).trimmed())
                         + (earlier.sameAmounts ? QStringLiteral("Le fichier porte les mêmes montants par détenu.")
                                                : QStringLiteral("Les montants du fichier sont différents."))
                         + QStringLiteral("\rVoulez-vous remplacer l'importation précédente ?");
    return ShowMessageDialog(text, Msg::Confirmation, Msg::YesNo) == Msg::mrYes;
}

// Returns true when nobody has departed, and otherwise the user's answer. No means their accounts
// are left as they are, and there is no way to cancel from here.
bool TfrmImpDepCantine::askDeparted()
{
    const auto &departed = m_import->departed();
    if (departed.empty())
        return true;
    QStringList lines;
    for (const auto &d : departed)
        lines << d.number + QStringLiteral(" - ") + d.name;
    return ShowMessageDialog(QStringLiteral("%1 détenu(s) sorti(s) de l'établissement figurent dans cette opération :\r").arg(departed.size())
                                 + ListedLines(lines)
                                 + QStringLiteral("\rModifier aussi leurs comptes ?\r(Non : leurs comptes restent tels qu'ils sont.)"),
                             Msg::Confirmation, Msg::YesNo)
           == Msg::mrYes;
}

void TfrmImpDepCantine::Apply()
{
    // Guards against a call with no file read, or after this file has already been applied.
    if (!m_import || !m_applyEnabled)
        return;
    try {
        // guardWrite ends the command through SilentAbort with no message from this form.
        guardWrite();
    } catch (const SilentAbort &) {
        return;
    }
    const QString refusal = m_import->dateRefusal(edDateCant->date(), state().FiscalYear);
    if (!refusal.isEmpty()) {
        ShowInfoBox(refusal);
        edDateCant->setFocus();
        return;
    }
    if (!confirmReplacement())
        return;
    const bool includeDeparted = askDeparted();
    // Unknown registration numbers are listed for information only, and the apply goes on without
    // them.
    if (!m_import->unknown().empty()) {
        QStringList lines;
        for (const auto &rec : m_import->unknown())
            lines << QStringLiteral("N° Ecrou Inconnu : ") + rec.number;
        ShowInfoBox(ListedLines(lines));
    }

    setWorking(true);
    auto restore = qScopeGuard([this]() { setWorking(false); });
    try {
        m_import->apply(dm(), edDateCant->date(), includeDeparted, [this](int done, int total) {
            ProgressBar1->setMaximum(total);
            ProgressBar1->setValue(done);
        });
    } catch (const SilentAbort &) {
        // The scope guard restores the controls on this silent exit.
        return;
    } catch (const AppError &e) {
        restore.dismiss();
        setWorking(false);
        // Errors are reported through TDM::ShowNotSaved rather than a plain error box.
        TDM::ShowNotSaved(e);
        return;
    }
    ui().pause(1000);
    // The file must be opened again before another Apply.
    m_applyEnabled = false;
    restore.dismiss();
    setWorking(false);
    ShowInfoBox(QStringLiteral("Importation terminée !"));
}

void TfrmImpDepCantine::Print()
{
    // Printing needs a read file and at least one negative line, the same condition Open uses to
    // enable it.
    if (!m_import || grdImpDep->rowCount() == 0)
        return;
    PreviewReport(TfrmRptListSld_Negatif::build(m_import->negatives(), state()), this);
}
