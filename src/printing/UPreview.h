#pragma once

#include "Report.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;
class QToolButton;

// The preview of a report: its pages one at a time, zoomed, printed or
// written to a PDF file.
class TfrmPreview : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPreview(const rpt::Report &report, QWidget *parent = nullptr);

    QWidget *ToolBar = nullptr;
    QToolButton *sbFirstPage = nullptr;
    QToolButton *sbPreviousPage = nullptr;
    QToolButton *sbNextPage = nullptr;
    QToolButton *sbLastPage = nullptr;
    QSpinBox *sePage = nullptr;
    QComboBox *cmbZoom = nullptr;
    QSpinBox *SpinEditCopies = nullptr;
    QToolButton *Print = nullptr;
    QToolButton *btnPdf = nullptr;
    QToolButton *btnClose = nullptr;
    QLabel *StatusPanel0 = nullptr;
    QLabel *StatusPanel1 = nullptr;
    QLabel *pageView = nullptr;

    const rpt::PageSet &pages() const { return m_pages; }
    int currentPage() const { return m_current; }
    double zoomFactor() const;

    void Generate();
    void GoTo(int page);
    void PrintPages();
    void ExportPdf();

    // The zoom index kept in "GESTION.INI" of the installation folder (default 2: 100 %).
    static int storedZoom();
    static void storeZoom(int index);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void done(int result) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateButtons();
    void showPage();

    rpt::Report m_report;
    rpt::PageSet m_pages;
    int m_current = 1;
    bool m_generated = false;
    QScrollArea *m_scroll = nullptr;
};

// Shows the report in the preview, modally; returns once it is closed.
void PreviewReport(const rpt::Report &report, QWidget *parent = nullptr);
