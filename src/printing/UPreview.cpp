/*
 * A maximised preview dialog for an rpt::Report. It lays the report out once, when first shown,
 * then shows one page at a time as an image at the chosen zoom. From there the user can move
 * between pages, print a range with copies, or save a PDF. The toolbar stays disabled until
 * Generate has filled m_pages, and the handlers that change pages check m_generated. The zoom
 * choice is read from GESTION.INI in the program folder on opening and written back through done
 * when the dialog closes.
 */
#include "UPreview.h"

#include "AppState.h"
#include "IniFile.h"
#include "UiServices.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Indexes 0 to 5 match the zoom list's percentages; index 6 is "Largeur de page", which zoomFactor
// computes instead of reading from this table.
const double kZooms[] = {2.0, 1.5, 1.0, 0.75, 0.5, 0.25, 0.0};

QString settingsFile()
{
    // The file name is appended directly, so ExeFolder is expected to end with a separator.
    return appState().ExeFolder + QStringLiteral("GESTION.INI");
}

} // namespace

int TfrmPreview::storedZoom()
{
    const int z = IniFile(settingsFile()).readInteger(QStringLiteral("INFORMATIONS"), QStringLiteral("ZOOM"), 2);
    // A stored value outside the seven choices falls back to 2 (100 %): a stored 9 opens at 100 %.
    return z >= 0 && z <= 6 ? z : 2;
}

void TfrmPreview::storeZoom(int index)
{
    // With an empty folder the path would be a bare GESTION.INI, so nothing is written.
    if (!appState().ExeFolder.isEmpty())
        IniFile(settingsFile()).writeInteger(QStringLiteral("INFORMATIONS"), QStringLiteral("ZOOM"), index);
}

TfrmPreview::TfrmPreview(const rpt::Report &report, QWidget *parent)
    : QDialog(parent), m_report(report)
{
    setObjectName(QStringLiteral("frmPreview"));
    setWindowTitle(QStringLiteral("Aperçu avant impression"));
    ToolBar = new QWidget(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    // Each tool button gets an object name, so the buttons can be found by name.
    auto tool = [this](const char *name, const QString &text, const QString &hint) {
        auto *b = new QToolButton(ToolBar);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(hint);
        return b;
    };
    sbFirstPage = tool("sbFirstPage", QStringLiteral("|<"), QStringLiteral("premiére page"));
    sbPreviousPage = tool("sbPreviousPage", QStringLiteral("<"), QStringLiteral("page précédente"));
    sbNextPage = tool("sbNextPage", QStringLiteral(">"), QStringLiteral("page suivante"));
    sbLastPage = tool("sbLastPage", QStringLiteral(">|"), QStringLiteral("derniére page"));
    sePage = new QSpinBox(ToolBar);
    sePage->setObjectName(QStringLiteral("sePage"));
    sePage->setToolTip(QStringLiteral("aller à cette page"));
    sePage->setMinimum(1);
    cmbZoom = new QComboBox(ToolBar);
    cmbZoom->setObjectName(QStringLiteral("cmbZoom"));
    cmbZoom->setToolTip(QStringLiteral("Adapter l'affichage"));
    cmbZoom->addItems({QStringLiteral("200 %"), QStringLiteral("150 %"), QStringLiteral("100 %"), QStringLiteral(" 75 %"),
                       QStringLiteral(" 50 %"), QStringLiteral(" 25 %"), QStringLiteral("Largeur de page")});
    SpinEditCopies = new QSpinBox(ToolBar);
    SpinEditCopies->setObjectName(QStringLiteral("SpinEditCopies"));
    SpinEditCopies->setToolTip(QStringLiteral("nombre de copies à imprimer"));
    SpinEditCopies->setRange(1, 99);
    SpinEditCopies->setValue(1);
    Print = tool("Print", QStringLiteral("Imprimer"), QStringLiteral("lancer l'impression"));
    btnPdf = tool("btnPdf", QStringLiteral("PDF"), QStringLiteral("enregistrer en PDF"));
    btnClose = tool("btnClose", QStringLiteral("Fermer"), QStringLiteral("Quitter cette fenêtre"));
    // The buddy lets the label's & mnemonic (Alt+P, Alt+Z, Alt+C) move focus to its control.
    auto label = [this](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, ToolBar);
        l->setBuddy(buddy);
        return l;
    };
    auto *bar = new QHBoxLayout(ToolBar);
    bar->setContentsMargins(4, 2, 4, 2);
    for (QWidget *w : {static_cast<QWidget *>(sbFirstPage), static_cast<QWidget *>(sbPreviousPage), static_cast<QWidget *>(sbNextPage),
                       static_cast<QWidget *>(sbLastPage)})
        bar->addWidget(w);
    bar->addWidget(label(QStringLiteral("&Page"), sePage));
    bar->addWidget(sePage);
    bar->addWidget(label(QStringLiteral("&Zoom"), cmbZoom));
    bar->addWidget(cmbZoom);
    bar->addWidget(label(QStringLiteral("&Copies"), SpinEditCopies));
    bar->addWidget(SpinEditCopies);
    bar->addWidget(Print);
    bar->addWidget(btnPdf);
    bar->addStretch(1);
    bar->addWidget(btnClose);

    pageView = new QLabel;
    pageView->setObjectName(QStringLiteral("pageView"));
    pageView->setAlignment(Qt::AlignCenter);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(pageView);
    // Not resizable: the label keeps the image's size and the scroll area scrolls over it.
    m_scroll->setWidgetResizable(false);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    StatusPanel0 = new QLabel(status);
    StatusPanel0->setMinimumWidth(140);
    StatusPanel1 = new QLabel(status);
    status->addWidget(StatusPanel0);
    status->addWidget(StatusPanel1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(status);

    connect(sbFirstPage, &QToolButton::clicked, this, [this] { GoTo(1); });
    // Previous and next may ask for page 0 or past the end; GoTo clamps the request.
    connect(sbPreviousPage, &QToolButton::clicked, this, [this] { GoTo(m_current - 1); });
    connect(sbNextPage, &QToolButton::clicked, this, [this] { GoTo(m_current + 1); });
    connect(sbLastPage, &QToolButton::clicked, this, [this] { GoTo(int(m_pages.pages.size())); });
    // setValue in Generate and GoTo also emits this signal; the m_generated and page != m_current
    // checks keep it from going to a page that is already shown.
    connect(sePage, &QSpinBox::valueChanged, this, [this](int page) {
        if (m_generated && page != m_current)
            GoTo(page);
    });
    // A zoom change redraws the current page; before generation showPage does nothing.
    connect(cmbZoom, &QComboBox::currentIndexChanged, this, [this] { showPage(); });
    connect(Print, &QToolButton::clicked, this, &TfrmPreview::PrintPages);
    connect(btnPdf, &QToolButton::clicked, this, &TfrmPreview::ExportPdf);
    connect(btnClose, &QToolButton::clicked, this, &QDialog::reject);

    // Opening: the stored zoom, the whole window, nothing usable until the pages exist.
    cmbZoom->setCurrentIndex(storedZoom());
    setWindowState(windowState() | Qt::WindowMaximized);
    ToolBar->setEnabled(false);
    StatusPanel1->setText(QStringLiteral("Impression en cours ..."));
}

void TfrmPreview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Layout runs at the first show instead of in the constructor; later shows find m_generated
    // set and do nothing.
    if (!m_generated)
        Generate();
}

void TfrmPreview::Generate()
{
    if (m_generated)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString title = m_report.title;
    // The callback runs inside rpt::generate, so the captured local title is still alive. Each
    // finished page updates the window title, for example "Title - 3 pages".
    m_pages = rpt::generate(m_report, [this, &title](int n) {
        setWindowTitle(title + QStringLiteral(" - ") + QString::number(n) + (n == 1 ? QStringLiteral(" page") : QStringLiteral(" pages")));
    });
    const int n = int(m_pages.pages.size());
    m_generated = true;
    // The spin box's minimum is 1, so its maximum is held at 1 or more even when the report yields
    // no page.
    sePage->setMaximum(std::max(1, n));
    m_current = 1;
    // m_current is already 1, so the valueChanged handler sees no change and does not call GoTo.
    sePage->setValue(1);
    ToolBar->setEnabled(true);
    updateButtons();
    StatusPanel1->clear();
    showPage();
    QApplication::restoreOverrideCursor();
}

double TfrmPreview::zoomFactor() const
{
    const int i = cmbZoom->currentIndex();
    if (i >= 0 && i < 6)
        return kZooms[i];
    // Fits the page to the viewport less 20 pixels: a 1020-pixel viewport on a portrait page gives
    // 1000 / 793.7 ≈ 1.26, with a floor of 0.1.
    const double width = m_scroll->viewport()->width() - 20;
    return m_pages.size.width() > 0 ? std::max(0.1, width / m_pages.size.width()) : 1.0;
}

void TfrmPreview::showPage()
{
    if (!m_generated)
        return;
    // pageImage counts pages from 0; with no pages the index is out of range and a blank page is
    // shown.
    const QImage image = rpt::pageImage(m_pages, m_current - 1, zoomFactor());
    pageView->setPixmap(QPixmap::fromImage(image));
    pageView->resize(image.size());
}

void TfrmPreview::updateButtons()
{
    const int n = int(m_pages.pages.size());
    Print->setEnabled(true);
    SpinEditCopies->setEnabled(true);
    // On page 1 of 3, first and previous are off and next and last are on; with a single page all
    // four and the page box are off.
    sbFirstPage->setEnabled(n > 1 && m_current > 1);
    sbPreviousPage->setEnabled(n > 1 && m_current > 1);
    sbNextPage->setEnabled(n > 1 && m_current < n);
    sbLastPage->setEnabled(n > 1 && m_current < n);
    sePage->setEnabled(n > 1);
    StatusPanel0->setText(QStringLiteral("Page : %1/%2").arg(m_current).arg(n));
}

void TfrmPreview::GoTo(int page)
{
    const int n = int(m_pages.pages.size());
    // With no pages there is nothing to go to, and m_current stays as it is.
    if (n == 0)
        return;
    m_current = std::clamp(page, 1, n);
    // Blocking keeps the spin box's valueChanged from calling GoTo again while it is set here.
    const QSignalBlocker block(sePage);
    sePage->setValue(m_current);
    updateButtons();
    showPage();
}

void TfrmPreview::PrintPages()
{
    const int n = int(m_pages.pages.size());
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_pages.title);
    printer.setPageLayout(m_pages.layout);
    // Full-page mode puts the origin at the paper's corner, since the report's margins are already
    // part of every item's position.
    printer.setFullPage(true);
    printer.setCopyCount(SpinEditCopies->value());
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("dlgPrint"));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setMinMax(1, n);
    dialog.setFromTo(1, n);
    if (ui().execModal(&dialog) != QDialog::Accepted)
        return;
    // A from or to page of 0 means the dialog gave none, so the whole document is printed.
    const bool range = printer.printRange() == QPrinter::PageRange;
    const int first = range && printer.fromPage() > 0 ? printer.fromPage() : 1;
    const int last = range && printer.toPage() > 0 ? printer.toPage() : n;
    // Copies the printer does not make itself are painted one after the other.
    const int copies = printer.supportsMultipleCopies() ? 1 : printer.copyCount();
    if (!rpt::paintPages(m_pages, printer, first, last, copies))
        ShowErrorBox(QStringLiteral("L'impression n'a pas pu être lancée."));
}

void TfrmPreview::ExportPdf()
{
    const QString file = ui().chooseSaveFile(QStringLiteral("Enregistrer en PDF"), appState().ExeFolder, QStringLiteral("Fichiers PDF (*.pdf)"));
    if (file.isEmpty())
        return;
    // The extension check ignores case, so "état.PDF" is kept and "état" becomes "état.pdf".
    const QString path = file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) ? file : file + QStringLiteral(".pdf");
    if (!rpt::writePdf(m_pages, path))
        ShowErrorBox(QStringLiteral("Impossible d'écrire le fichier : ") + path);
}

void TfrmPreview::keyPressEvent(QKeyEvent *event)
{
    // A child of the disabled toolbar reports itself disabled, so F10 prints only once the pages
    // exist.
    if (event->key() == Qt::Key_F10 && Print->isEnabled()) {
        PrintPages();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmPreview::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Only the page-width zoom depends on the window size, so only it is redrawn on resize.
    if (cmbZoom->currentIndex() == 6)
        showPage();
}

void TfrmPreview::done(int result)
{
    // Accept and reject both pass through done, so the zoom is stored however the dialog closes.
    storeZoom(cmbZoom->currentIndex());
    QDialog::done(result);
}

void PreviewReport(const rpt::Report &report, QWidget *parent)
{
    TfrmPreview preview(report, parent);
    ui().execModal(&preview);
}
