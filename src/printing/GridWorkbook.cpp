/*
 * Exports a QTableView's visible columns to an .xlsx workbook through libxlsxwriter, and offers a
 * save-dialog entry point that shows any failure in a message box. WriteGridWorkbook walks the
 * header in visual order, so hidden columns are skipped and moved columns keep their on-screen
 * order. It writes a bold title row, bold column titles, then one sheet row per model row. Cells
 * whose text has the grid's amount shape become numbers with a thousands format, and the rest stay
 * text. The workbook is built under a partial name and handed to ReplaceFile only after
 * libxlsxwriter has closed it without error.
 */
#include "GridWorkbook.h"

#include "AppState.h"
#include "Files.h"
#include "Money.h"
#include "UiServices.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTableView>

#include <xlsxwriter.h>

namespace {

// An amount as the grids show it: "1 234.50", "-40.00".
std::optional<Money> amountOf(const QString &text)
{
    // Optional minus, digits and spaces, then a digit, a dot and exactly two digits: "1 234.50"
    // and "-40.00" match, while "12.5" or "1,234.50" do not and stay text, so Money::parse only
    // ever sees the grid's own amount shape.
    static const QRegularExpression shape(QStringLiteral("^-?[0-9 ]*[0-9]\\.[0-9]{2}$"));
    if (!shape.match(text.trimmed()).hasMatch())
        return std::nullopt;
    return Money::parse(text.trimmed());
}

} // namespace

QString WriteGridWorkbook(QTableView *grid, const QString &title, const QString &file)
{
    QAbstractItemModel *model = grid->model();
    const QHeaderView *header = grid->horizontalHeader();
    std::vector<int> columns;
    // Iterating visual positions gives the on-screen order, and logicalIndex maps each position
    // back to the model column; with no model the loop does not run and no columns are kept.
    for (int visual = 0; model && visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            columns.push_back(logical);
    }
    const QString partial = PartName(file);
    // A leftover partial file from an earlier failed export is removed before libxlsxwriter
    // creates a new one under that name.
    QFile::remove(partial);
    const QByteArray path = QFile::encodeName(partial);
    lxw_workbook *book = workbook_new(path.constData());
    if (!book)
        return QStringLiteral("Impossible de créer le fichier : ") + file;
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format *money = workbook_add_format(book);
    format_set_num_format(money, "# ##0.00");
    // Row 0 holds the title and row 1 the column titles, which is why data rows are written from
    // row r + 2.
    worksheet_write_string(sheet, 0, 0, title.toUtf8().constData(), bold);
    for (size_t c = 0; c < columns.size(); ++c) {
        worksheet_write_string(sheet, 1, lxw_col_t(c), model->headerData(columns[c], Qt::Horizontal).toString().trimmed().toUtf8().constData(), bold);
        // Converts pixels to the sheet's character-based width with a floor of 8: a 140-pixel
        // column gets 20, and a 35-pixel one gets 8 rather than 5.
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::max(8.0, grid->columnWidth(columns[c]) / 7.0), nullptr);
    }
    for (int r = 0; r < model->rowCount(); ++r)
        for (size_t c = 0; c < columns.size(); ++c) {
            const QString text = model->index(r, columns[c]).data(Qt::DisplayRole).toString();
            const lxw_row_t row = lxw_row_t(r + 2);
            // Registration numbers stay text (leading zeros, letters); amounts become numbers.
            const bool numberColumn = model->headerData(columns[c], Qt::Horizontal).toString().contains(QStringLiteral("Ecrou"));
            const std::optional<Money> amount = numberColumn ? std::nullopt : amountOf(text);
            if (amount)
                worksheet_write_number(sheet, row, lxw_col_t(c), amount->toPlainString().toDouble(), money);
            else if (!text.isEmpty())
                worksheet_write_string(sheet, row, lxw_col_t(c), text.toUtf8().constData(), nullptr);
        }
    // libxlsxwriter writes the file only on close, so write errors show up here, and the partial
    // file is then removed.
    if (workbook_close(book) != LXW_NO_ERROR) {
        QFile::remove(partial);
        return QStringLiteral("Impossible d'écrire le fichier : ") + file;
    }
    QString fault;
    // ReplaceFile's own reason is added on a second line after the file name.
    if (!ReplaceFile(partial, file, &fault))
        return QStringLiteral("Impossible d'écrire le fichier : %1\r%2").arg(file, fault);
    return {};
}

void SendGridToWorkbook(QTableView *grid, const QString &title)
{
    // An empty name means the dialog was cancelled.
    QString file = ui().chooseSaveFile(QStringLiteral("Envoyer vers MS-Excel"), appState().ExeFolder, QStringLiteral("Classeurs Excel (*.xlsx)"));
    if (file.isEmpty())
        return;
    // The check ignores case, so "Liste.XLSX" is kept as is and "Liste" becomes "Liste.xlsx".
    if (!file.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        file += QStringLiteral(".xlsx");
    const QString failure = WriteGridWorkbook(grid, title, file);
    if (!failure.isEmpty())
        ShowErrorBox(failure);
}
