// The report engine, its preview and the list of a grid's rows.
#include "AppState.h"
#include "Formats.h"
#include "Report.h"
#include "ScriptedUi.h"
#include "UPreview.h"
#include "URptDyn_List.h"
#include "GridWorkbook.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QXmlStreamReader>
#include <QtTest>

#include <zip.h>

// Each test slot builds a grid, a list report or raw engine bands, then checks the preview
// widgets, the generated pages, printed or exported PDFs and a written workbook. m_home is a
// temporary folder made the application folder in initTestCase, so settings and output files land
// there and vanish with the fixture. Checking PDFs relies on the external pdftotext and pdfinfo
// tools.
class TestPrinting : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // Created anew by init before each test and checked by cleanup after it; tests queue the
    // prompts, modal dialogs and file choices they expect on it before running the code that opens
    // them.
    std::unique_ptr<ScriptedUi> m_ui;

    // A grid of rows × 3 columns: number, name, amount.
    static std::unique_ptr<QTableView> grid(int rows, const QList<int> &widths = {80, 200, 100})
    {
        auto view = std::make_unique<QTableView>();
        // The model is parented to the view, so destroying the returned view also frees the model;
        // the column count comes from widths, which may have at most six entries because titles
        // has six.
        auto *model = new QStandardItemModel(rows, int(widths.size()), view.get());
        // The first title carries surrounding spaces on purpose: manyPagesAndTheirButtons expects
        // the printed header to be trimmed to "No Ecrou".
        const QStringList titles{QStringLiteral(" No Ecrou "), QStringLiteral("Nom"), QStringLiteral("Montant"), QStringLiteral("Quatre"),
                                 QStringLiteral("Cinq"), QStringLiteral("Six")};
        for (int c = 0; c < widths.size(); ++c)
            model->setHeaderData(c, Qt::Horizontal, titles[c]);
        // Each cell reads R<row+1>C<column>, e.g. row 0, column 2 gives "R1C2"; tests find printed
        // rows by the "C0" suffix of the first column.
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < widths.size(); ++c)
                model->setItem(r, c, new QStandardItem(QStringLiteral("R%1C%2").arg(r + 1).arg(c)));
        view->setModel(model);
        // The column widths are what the list layout measures: 80+200+100 stays portrait, four
        // columns of 200 turn the report to landscape in gridColumnsDecideTheLayout.
        for (int c = 0; c < widths.size(); ++c)
            view->setColumnWidth(c, widths[c]);
        return view;
    }

    // Runs pdftotext with "-" as output so the text comes on standard output; extra options go
    // before the file, e.g. {"-f","2","-l","2"} extracts page 2 only. extra is taken by value so
    // appending to it leaves the caller's list unchanged.
    static QString pdfText(const QString &file, QStringList extra = {})
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), extra << file << QStringLiteral("-"));
        // Waits at most 20 seconds; if the tool is absent or fails, the output is empty and the
        // caller's contains() checks fail.
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // Reads the page count from pdfinfo's "Pages:" line, e.g. "Pages:           4" gives mid(6) =
    // "           4", trimmed to 4.
    static int pdfPages(const QString &file)
    {
        QProcess p;
        p.start(QStringLiteral("pdfinfo"), {file});
        p.waitForFinished(20000);
        for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("Pages:")))
                return line.mid(6).trimmed().toInt();
        // No "Pages:" line (tool missing, file unreadable) yields -1, which never equals an
        // expected count.
        return -1;
    }
    // Text as a reader gets it back: compatibility forms folded, direction marks removed.
    static QString logical(QString s)
    {
        // NFKC folds compatibility characters such as Arabic presentation forms, which a PDF
        // extractor may return, back to the base letters the test compares with.
        s = s.normalized(QString::NormalizationForm_KC);
        // These are the bidirectional marks and embedding or isolate controls an extractor may
        // insert around right-to-left runs; removing them lets contains() match the plain string.
        for (const QChar mark : {QChar(0x200E), QChar(0x200F), QChar(0x202A), QChar(0x202B), QChar(0x202C), QChar(0x2066), QChar(0x2067),
                                 QChar(0x2068), QChar(0x2069)})
            s.remove(mark);
        return s;
    }

    // Builds a plain text element with only its rectangle and fixed text set; every other field
    // keeps its default.
    static rpt::Element text(const QRectF &r, const QString &t)
    {
        rpt::Element e;
        e.rect = r;
        e.text = t;
        return e;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The trailing slash matters if the folder is joined to file names by plain concatenation;
        // zoomIsFoundAgain expects GESTION.INI to appear directly inside m_home.
        appState().ExeFolder = m_home.path() + QLatin1Char('/');
        // The establishment name is expected as a header text on every page of a list report.
        appState().EstablishmentName = QStringLiteral("EP ORAN");
    }
    void init() { m_ui = std::make_unique<ScriptedUi>(); }
    void cleanup()
    {
        // The ui is moved into a local first, so m_ui is empty after every test even when the
        // check returns early, and the local is destroyed when the scope ends.
        const auto ui = std::move(m_ui);
        VERIFY_UI(*ui);
    }

    // Three rows fit on one page: all navigation controls must be disabled while printing and
    // copies stay available.
    void onePagePreview()
    {
        auto view = grid(3);
        TfrmRptDyn_List list(view.get());
        list.lTitle = QStringLiteral("Liste courte");
        TfrmPreview preview(list.report());
        preview.show();
        QCOMPARE(preview.windowTitle(), QStringLiteral("Liste courte - 1 page"));
        QVERIFY(preview.ToolBar->isEnabled());
        // The object name in the failure message tells which control was wrongly enabled.
        for (QWidget *w : {static_cast<QWidget *>(preview.sbFirstPage), static_cast<QWidget *>(preview.sbPreviousPage),
                           static_cast<QWidget *>(preview.sbNextPage), static_cast<QWidget *>(preview.sbLastPage),
                           static_cast<QWidget *>(preview.sePage)})
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        QVERIFY(preview.Print->isEnabled() && preview.SpinEditCopies->isEnabled());
        QCOMPARE(preview.StatusPanel0->text(), QStringLiteral("Page : 1/1"));
        QVERIFY(preview.StatusPanel1->text().isEmpty());
        QCOMPARE(preview.SpinEditCopies->maximum(), 99);
        // A non-null pixmap shows that the page was rendered once the preview was shown.
        QVERIFY(!preview.pageView->pixmap().isNull());
        preview.close();
    }

    void manyPagesAndTheirButtons()
    {
        // 150 rows are enough to force at least three pages, so first, middle and last page states
        // can all be reached.
        auto view = grid(150);
        TfrmRptDyn_List list(view.get());
        list.lTitle = QStringLiteral("Liste longue");
        TfrmPreview preview(list.report());
        preview.show();
        const int n = int(preview.pages().pages.size());
        QVERIFY(n >= 3);
        QCOMPARE(preview.windowTitle(), QStringLiteral("Liste longue - %1 pages").arg(n));
        QVERIFY(!preview.sbFirstPage->isEnabled() && preview.sbNextPage->isEnabled());
        preview.sbLastPage->click();
        QCOMPARE(preview.currentPage(), n);
        QCOMPARE(preview.sePage->value(), n);
        QVERIFY(!preview.sbNextPage->isEnabled() && preview.sbPreviousPage->isEnabled());
        // click() on the now disabled button does nothing, so the current page must stay at n.
        preview.sbNextPage->click(); // nothing after the last
        QCOMPARE(preview.currentPage(), n);
        // An out-of-range page is clamped, e.g. n+5 brings the preview to page n.
        preview.GoTo(n + 5); // brought back to the nearer bound
        QCOMPARE(preview.currentPage(), n);
        // Setting the page spin box moves the preview, and the status panel follows it.
        preview.sePage->setValue(2);
        QCOMPARE(preview.currentPage(), 2);
        QCOMPARE(preview.StatusPanel0->text(), QStringLiteral("Page : 2/%1").arg(n));
        // Every row once, in order; headers on every page; the page number centred at the foot.
        QStringList rows;
        // Collects the first-column cells page by page; the count and the first and last values
        // show every row appears once and in order.
        for (int p = 0; p < n; ++p) {
            const QStringList texts = preview.pages().pages[size_t(p)].texts();
            QVERIFY(texts.contains(QStringLiteral("EP ORAN")) && texts.contains(QStringLiteral("Liste longue")));
            QVERIFY(texts.contains(QStringLiteral("No Ecrou"))); // titles trimmed
            // The page number is expected as the last text of each page, i.e. the footer comes
            // after the body.
            QCOMPARE(texts.last(), QString::number(p + 1));
            for (const QString &t : texts)
                if (t.endsWith(QLatin1String("C0")))
                    rows << t;
        }
        QCOMPARE(rows.size(), 150);
        QCOMPARE(rows.first(), QStringLiteral("R1C0"));
        QCOMPARE(rows.last(), QStringLiteral("R150C0"));
        preview.close();
    }

    void gridColumnsDecideTheLayout()
    {
        // A hidden column is neither titled nor printed.
        auto view = grid(2);
        // Column 1 ("Nom") is hidden, so neither its title nor any of its cells may be printed,
        // while column 2 still is.
        view->setColumnHidden(1, true);
        TfrmRptDyn_List list(view.get());
        list.lTitle = QStringLiteral("T");
        // generate builds the pages directly from the report, without any preview widget.
        rpt::PageSet set = rpt::generate(list.report());
        QCOMPARE(set.pages.size(), size_t(1));
        QVERIFY(!set.pages[0].texts().contains(QStringLiteral("Nom")));
        QVERIFY(!set.pages[0].texts().contains(QStringLiteral("R1C1")));
        QVERIFY(set.pages[0].texts().contains(QStringLiteral("R2C2")));
        QCOMPARE(list.report().orientation, QPageLayout::Portrait);
        QVERIFY(list.layoutBuilt());
        // Wider than the portrait band: landscape.
        auto wide = grid(2, {200, 200, 200, 200});
        TfrmRptDyn_List wideList(wide.get());
        QCOMPARE(wideList.report().orientation, QPageLayout::Landscape);
        // An empty grid: one page of headers.
        auto empty = grid(0);
        TfrmRptDyn_List emptyList(empty.get());
        emptyList.lTitle = QStringLiteral("Vide");
        set = rpt::generate(emptyList.report());
        QCOMPARE(set.pages.size(), size_t(1));
        QVERIFY(set.pages[0].texts().contains(QStringLiteral("Montant")));
        QVERIFY(set.pages[0].texts().contains(QStringLiteral("Vide")));
    }

    void titlePromptThenPreview()
    {
        auto view = grid(2);
        view->show();
        // Cancel keeps the default title, and the list is previewed.
        m_ui->expectInput(QStringLiteral("Tapez le titre du rapport SVP"), std::nullopt);
        m_ui->expectModal(QStringLiteral("frmPreview"), [](QDialog *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Listing des sorties - 1 page"));
            // Rejecting closes the preview so PrintGridAsList returns and the next case can run.
            d->reject();
        });
        PrintGridAsList(view.get(), QStringLiteral("Listing des sorties"));
        m_ui->expectInput(QStringLiteral("Tapez le titre du rapport SVP"), QStringLiteral("Sorties de mai"));
        m_ui->expectModal(QStringLiteral("frmPreview"), [](QDialog *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Sorties de mai - 1 page"));
            d->reject();
        });
        PrintGridAsList(view.get(), QStringLiteral("Listing des sorties"));
    }

    void zoomIsFoundAgain()
    {
        auto view = grid(1);
        TfrmRptDyn_List list(view.get());
        {
            TfrmPreview preview(list.report());
            // Seven zoom entries with index 2 as the default; index 4 is expected to give a factor
            // of 0.5.
            QCOMPARE(preview.cmbZoom->currentIndex(), 2); // 100 % at first
            QCOMPARE(preview.cmbZoom->count(), 7);
            preview.show();
            preview.cmbZoom->setCurrentIndex(4);
            QCOMPARE(preview.zoomFactor(), 0.5);
            // The preview is rejected and destroyed inside this block, so the chosen index must
            // already be in the settings file when storedZoom reads it.
            preview.reject();
        }
        // Read again from the settings file, as after a restart.
        QCOMPARE(TfrmPreview::storedZoom(), 4);
        TfrmPreview again(list.report());
        QCOMPARE(again.cmbZoom->currentIndex(), 4);
        // The settings file is expected in the application folder, here the temporary home.
        QVERIFY(QFile::exists(m_home.filePath(QStringLiteral("GESTION.INI"))));
    }

    void printAndExportThroughTheDialogs()
    {
        auto view = grid(150);
        TfrmRptDyn_List list(view.get());
        list.lTitle = QStringLiteral("Impression");
        TfrmPreview preview(list.report());
        preview.show();
        const int n = int(preview.pages().pages.size());
        // The print dialog offers pages 1 to n; pages 2 to 3 in two copies are printed.
        const QString printed = m_home.filePath(QStringLiteral("printed.pdf"));
        // With printer-side copies the PDF holds one set of pages 2 to 3; otherwise the preview
        // paints each copy, so the file has 2 or 4 pages.
        int copies = 0; // made by the printer, or painted one after the other
        preview.SpinEditCopies->setValue(2);
        m_ui->expectModal(QStringLiteral("dlgPrint"), [&](QDialog *d) {
            auto *dialog = static_cast<QPrintDialog *>(d);
            QCOMPARE(dialog->minPage(), 1);
            QCOMPARE(dialog->maxPage(), n);
            // The copies spin box value is handed to the printer before the dialog opens.
            QCOMPARE(dialog->printer()->copyCount(), 2);
            dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
            dialog->printer()->setOutputFileName(printed);
            // A page range of 2 to 3 out of n is chosen inside the dialog, so only those pages
            // must be printed.
            dialog->printer()->setPrintRange(QPrinter::PageRange);
            dialog->printer()->setFromTo(2, 3);
            copies = dialog->printer()->supportsMultipleCopies() ? 1 : 2;
            // Confirmed as it stands (accept() would take the dialog's own choice of printer).
            dialog->done(QDialog::Accepted);
        });
        // The click opens the print dialog; the handler queued above runs while it is modal.
        preview.Print->click();
        QCOMPARE(pdfPages(printed), 2 * copies);
        QVERIFY(pdfText(printed).contains(QLatin1String("R60C0")));
        // Cancelled: nothing printed, the preview stays.
        m_ui->expectModal(QStringLiteral("dlgPrint"), [](QDialog *d) { d->reject(); });
        preview.Print->click();
        // A cancelled print dialog must leave the preview open and print nothing.
        QVERIFY(preview.isVisible());
        // The pages to a PDF file chosen by the clerk.
        const QString exported = m_home.filePath(QStringLiteral("liste"));
        // The chosen name has no extension; the test expects ".pdf" to be added to it.
        m_ui->expectSaveFile(exported);
        preview.btnPdf->click();
        QCOMPARE(pdfPages(exported + QStringLiteral(".pdf")), n);
        preview.close();
    }

    void gridWorkbook()
    {
        QStandardItemModel model(2, 4);
        // The fourth column is hidden below, so neither its title "Caché" nor its cells may reach
        // the workbook.
        model.setHorizontalHeaderLabels({QStringLiteral("N° Ecrou"), QStringLiteral("Nom et Prénoms"), QStringLiteral("Solde"), QStringLiteral("Caché")});
        // Filled row by row: i/4 is the row and i%4 the column, e.g. i=5 lands at row 1, column 1,
        // "يوسف".
        const QStringList values{"012", "محمد بن علي", "1 500.50", "x", "120", "يوسف", "-40.00", "y"};
        for (int i = 0; i < values.size(); ++i)
            model.setItem(i / 4, i % 4, new QStandardItem(values[i]));
        QTableView view;
        view.setModel(&model);
        view.setColumnHidden(3, true);
        const QString file = m_home.filePath(QStringLiteral("recap.xlsx"));
        // An empty return means success; no ".part" file may be left next to the result.
        QCOMPARE(WriteGridWorkbook(&view, QStringLiteral("Récap. Générale du 01/01/2019 au 31/01/2019"), file), QString());
        QVERIFY(!QFile::exists(file + QStringLiteral(".part")));
        // Read back: the shared strings and the sheet.
        int error = 0;
        zip_t *zip = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY, &error);
        QVERIFY(zip);
        // Reads a whole archive entry in 4096-byte chunks; a missing entry returns empty bytes, so
        // the XML loops below find nothing and the later checks fail.
        const auto entry = [zip](const char *name) {
            QByteArray out;
            zip_file_t *f = zip_fopen(zip, name, 0);
            if (!f)
                return out;
            char buffer[4096];
            zip_int64_t n;
            while ((n = zip_fread(f, buffer, sizeof buffer)) > 0)
                out.append(buffer, int(n));
            zip_fclose(f);
            return out;
        };
        QStringList strings;
        // Every <t> element of the shared strings table is collected, whatever cell uses it.
        QXmlStreamReader shared(entry("xl/sharedStrings.xml"));
        while (!shared.atEnd())
            if (shared.readNext() == QXmlStreamReader::StartElement && shared.name() == QLatin1String("t"))
                strings << shared.readElementText();
        QStringList numbers;
        int rows = 0;
        QXmlStreamReader sheet(entry("xl/worksheets/sheet1.xml"));
        while (!sheet.atEnd())
            if (sheet.readNext() == QXmlStreamReader::StartElement) {
                if (sheet.name() == QLatin1String("row"))
                    ++rows;
                else if (sheet.name() == QLatin1String("c") && sheet.attributes().value(QLatin1String("t")).isEmpty()) {
                    // Skips forward to the cell's <v> element, stopping at the end of the
                    // document.
                    while (!(sheet.isStartElement() && sheet.name() == QLatin1String("v")) && !sheet.atEnd())
                        sheet.readNext();
                    numbers << sheet.readElementText();
                }
            }
        zip_close(zip);
        QCOMPARE(rows, 4); // the title, the column titles, two detainees
        for (const QString &s : {QStringLiteral("Récap. Générale du 01/01/2019 au 31/01/2019"), QStringLiteral("N° Ecrou"), QStringLiteral("Solde"),
                                 QStringLiteral("012"), QStringLiteral("محمد بن علي"), QStringLiteral("يوسف")})
            QVERIFY2(strings.contains(s), qPrintable(s));
        QVERIFY(!strings.contains(QStringLiteral("Caché")) && !strings.contains(QStringLiteral("x")));
        // "1 500.50" must become 1500.5 and "-40.00" become -40, while "012" stays a shared string
        // with its leading zero.
        QCOMPARE(numbers, QStringList({"1500.5", "-40"})); // amounts as numbers a sheet can add
        // A target that cannot be written: a French reason, no file left.
        const QString blocked = m_home.filePath(QStringLiteral("missing/folder/recap.xlsx"));
        // The parent folders do not exist, so writing fails and the message names the target path.
        QCOMPARE(WriteGridWorkbook(&view, QStringLiteral("T"), blocked), QStringLiteral("Impossible d'écrire le fichier : ") + blocked);
        QVERIFY(!QFile::exists(blocked) && !QFile::exists(blocked + QStringLiteral(".part")));
    }

    // What the later reports need, on the engine's own page content.
    void engineCases()
    {
        rpt::Report r;
        r.title = QStringLiteral("Cas");
        // Five rows fall in two groups by key: ORAN for rows 0–1 and BLIDA for rows 2–4.
        r.rowCount = 5;
        const QStringList keys{"ORAN", "ORAN", "BLIDA", "BLIDA", "BLIDA"};
        const QStringList notes{"court", "un texte assez long pour passer sur plusieurs lignes dans une colonne étroite de la bande détail",
                                "c", "d", "e"};
        r.groupKey = [keys](int row) { return keys[row]; };
        // Each band is built as kind, height in report units, then its elements.
        rpt::Band title{rpt::Band::Title, 30, {text(QRectF(0, 0, 300, 30), QStringLiteral("TITRE"))}};
        rpt::Band header{rpt::Band::PageHeader, 20, {text(QRectF(0, 0, 300, 20), QStringLiteral("ENTETE"))}};
        rpt::Band groupHead{rpt::Band::GroupHeader, 20, {}};
        rpt::Element key;
        key.rect = QRectF(0, 0, 200, 20);
        // The group header text is computed from the context's current row, e.g. "Groupe ORAN" for
        // row 0.
        key.value = [keys](const rpt::Context &c) { return QStringLiteral("Groupe ") + keys[c.row]; };
        groupHead.elements.push_back(key);
        rpt::Band detail{rpt::Band::Detail, 20, {}};
        rpt::Element note;
        // The note wraps inside a 120-wide box, so the long second note takes several lines and
        // the detail band must grow.
        note.rect = QRectF(0, 2, 120, 16);
        note.wrap = true;
        note.value = [notes](const rpt::Context &c) { return notes[c.row]; };
        // The first row of each group in bold, the others not.
        note.fontFor = [](const rpt::Context &c) { return rpt::font(QStringLiteral("Liberation Sans"), 9, c.row == c.groupFirst); };
        detail.elements.push_back(note);
        rpt::Element rule;
        rule.kind = rpt::Element::VRule;
        // A vertical rule of zero height; the test expects it stretched to the grown band, longer
        // than 40 units.
        rule.rect = QRectF(130, 0, 0, 0);
        detail.elements.push_back(rule);
        rpt::Band groupFoot{rpt::Band::GroupFooter, 20, {}};
        rpt::Element count;
        count.rect = QRectF(0, 0, 200, 20);
        // The group size comes from its first and last rows: ORAN gives 1-0+1 = 2, BLIDA gives
        // 4-2+1 = 3.
        count.value = [](const rpt::Context &c) { return QStringLiteral("Total %1").arg(c.groupLast - c.groupFirst + 1); };
        groupFoot.elements.push_back(count);
        // A right-to-left band: an Arabic label and an amount beside it.
        rpt::Band summary{rpt::Band::Summary, 24, {}};
        summary.rightToLeft = true;
        summary.elements.push_back(text(QRectF(0, 0, 150, 24), QStringLiteral("المجموع")));
        // The amount is formatted as "1 500.00", the string searched for on page 2 and in the PDF.
        summary.elements.push_back(text(QRectF(160, 0, 100, 24), Formats::formatMoney(Money::fromInt(1500))));
        rpt::Band footer{rpt::Band::PageFooter, 20, {}};
        rpt::Element number;
        number.kind = rpt::Element::PageNumber;
        number.rect = QRectF(0, 0, 300, 20);
        // %1 takes the current page and %2 the total, e.g. "Page 1 / 2".
        number.pageFormat = QStringLiteral("Page %1 / %2");
        footer.elements.push_back(number);
        // The order of bands in this list is the order assumed by the page text comparisons below.
        r.bands = {title, header, groupHead, detail, groupFoot, summary, footer};

        const rpt::PageSet set = rpt::generate(r);
        // A new page after each group footer but the last; the summary after the last group.
        QCOMPARE(set.pages.size(), size_t(2));
        const QStringList first = set.pages[0].texts(), second = set.pages[1].texts();
        QCOMPARE(first, QStringList({"TITRE", "ENTETE", "Groupe ORAN", "court", notes[1], "Total 2", "Page 1 / 2"}));
        QCOMPARE(second, QStringList({"ENTETE", "Groupe BLIDA", "c", "d", "e", "Total 3", "المجموع", "1 500.00", "Page 2 / 2"}));
        // A text missing from the page returns a static empty item, so the following checks fail
        // instead of reading invalid memory.
        const auto item = [&set](int page, const QString &t) -> const rpt::PageItem & {
            for (const rpt::PageItem &i : set.pages[size_t(page)].items)
                if (i.kind == rpt::PageItem::Text && i.text == t)
                    return i;
            static rpt::PageItem none;
            return none;
        };
        // The long note grew its line: the next band starts lower, and the rule follows it down.
        const double grown = item(0, QStringLiteral("Total 2")).rect.top() - item(0, notes[1]).rect.top();
        QVERIFY2(grown > 40, qPrintable(QString::number(grown)));
        double ruleLength = 0;
        // The longest line item on page 1 is the rule of the grown detail row.
        for (const rpt::PageItem &i : set.pages[0].items)
            if (i.kind == rpt::PageItem::Line)
                ruleLength = std::max(ruleLength, i.rect.height());
        QVERIFY(ruleLength > 40);
        // Bold on the group's first row only.
        QVERIFY(item(0, QStringLiteral("court")).font.bold());
        QVERIFY(!item(0, notes[1]).font.bold());
        QVERIFY(item(1, QStringLiteral("c")).font.bold() && !item(1, QStringLiteral("d")).font.bold());
        // Right to left: the label at the right edge, the amount to its left.
        const rpt::PageItem &label = item(1, QStringLiteral("المجموع"));
        const rpt::PageItem &amount = item(1, QStringLiteral("1 500.00"));
        // The right edge of the band is the left margin converted to units plus the band width;
        // the Arabic label must end there.
        const double rightEdge = (r.marginsMm.left() * rpt::UnitsPerMm) + r.bandWidth();
        QCOMPARE(qRound(label.rect.right()), qRound(rightEdge));
        QVERIFY(amount.rect.right() < label.rect.left());
        QVERIFY(label.rightToLeft);

        // Arabic comes back from the PDF in its logical order.
        const QString file = m_home.filePath(QStringLiteral("cas.pdf"));
        QVERIFY(rpt::writePdf(set, file));
        QCOMPARE(pdfPages(file), 2);
        // Only page 2, the one with the summary, is extracted, then folded to logical text before
        // searching.
        const QString back = logical(pdfText(file, {QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"), QStringLiteral("2")}));
        QVERIFY2(back.contains(QStringLiteral("المجموع")), qPrintable(back));
        QVERIFY2(back.contains(QStringLiteral("1 500.00")), qPrintable(back));
    }
};

QTEST_MAIN(TestPrinting)
#include "tst_printing.moc"
