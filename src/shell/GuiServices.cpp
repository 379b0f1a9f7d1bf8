/*
 * Implements UiServices with the program's own widgets. Messages go through TfrmError, waits
 * through Pause, and the busy state through Qt's override cursor. Text input and the file and
 * folder choosers use Qt's standard dialogs, parented on the active window. Before each file
 * dialog, qtFilter turns the program's "Label|patterns" pairs into Qt's ";;"-separated filter
 * list.
 */
#include "GuiServices.h"

#include "Pause.h"
#include "UError.h"
#include "UInfos.h"

#include <QApplication>
#include <QFileDialog>
#include <QRegularExpression>
#include <QInputDialog>

QString qtFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Parts are taken in pairs of label and patterns; an odd last part has no patterns and is
    // dropped. Example: "Dat files (*.dat)|*.DAT" gives "Dat files (*.dat *.DAT)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        // Qt filters on the patterns between the label's brackets only, and
        // case-sensitively here: the label's patterns and the filter's own
        // ("Dat files (*.dat)|*.DAT") are joined, so that both cases are listed.
        QString label = parts[i];
        QStringList patterns;
        const int open = label.indexOf(QLatin1Char('('));
        const int close = label.lastIndexOf(QLatin1Char(')'));
        // Only a "(" that comes before the last ")" counts. The label keeps only the text before
        // "(", and its bracketed patterns come first in the list.
        if (open >= 0 && close > open) {
            patterns = label.mid(open + 1, close - open - 1).split(QRegularExpression(QStringLiteral("[ ;]")), Qt::SkipEmptyParts);
            label = label.left(open).trimmed();
        }
        // Patterns are split on blanks and semicolons. contains compares case-sensitively, so
        // "*.dat" and "*.DAT" are both kept, while a repeat in the same case is not added again.
        for (const QString &p : parts[i + 1].split(QRegularExpression(QStringLiteral("[ ;]")), Qt::SkipEmptyParts))
            if (!patterns.contains(p))
                patterns << p;
        out << label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    // A filter with no complete label/patterns pair is returned unchanged.
    return out.isEmpty() ? filter : out.join(QStringLiteral(";;"));
}

int GuiServices::showMessage(const QString &text, int kind, int buttons)
{
    TfrmError dlg(text, kind, buttons, QApplication::activeWindow());
    return dlg.exec();
}

std::unique_ptr<InfoWindow> GuiServices::openInfos(const QString &text, bool progressBar)
{
    return std::make_unique<InfoWindowImpl>(text, progressBar);
}

void GuiServices::pause(int ms)
{
    Pause(ms);
}

void GuiServices::setBusy(bool busy)
{
    // Each call with true pushes a cursor onto Qt's override stack and each call with false pops
    // one, so calls must come in pairs.
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

int GuiServices::execModal(QDialog *dialog)
{
    return dialog->exec();
}

std::optional<QString> GuiServices::inputText(const QString &caption, const QString &prompt, const QString &value)
{
    bool ok = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), caption, prompt, QLineEdit::Normal, value, &ok);
    // Cancel gives nullopt, which callers can tell apart from an accepted empty text (an empty
    // string).
    if (!ok)
        return std::nullopt;
    return text;
}

QString GuiServices::chooseOpenFile(const QString &caption, const QString &folder, const QString &filter)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, folder, qtFilter(filter));
}

QString GuiServices::chooseSaveFile(const QString &caption, const QString &folder, const QString &filter)
{
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, folder, qtFilter(filter));
}

QString GuiServices::chooseFolder(const QString &caption, const QString &folder)
{
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), caption, folder);
}
