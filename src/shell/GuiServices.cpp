#include "GuiServices.h"

#include "Pause.h"
#include "UError.h"
#include "UInfos.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>

namespace {

// "Fichiers bitmap (*.bmp)|*.BMP" → "Fichiers bitmap (*.bmp)"
QString qtFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString label = parts[i];
        if (!label.contains(QLatin1Char('(')))
            label += QStringLiteral(" (") + QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')) + QLatin1Char(')');
        out << label;
    }
    return out.isEmpty() ? filter : out.join(QStringLiteral(";;"));
}

} // namespace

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
