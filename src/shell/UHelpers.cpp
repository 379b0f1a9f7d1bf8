#include "UHelpers.h"

#include "AppState.h"
#include "Errors.h"
#include "IniFile.h"
#include "UiServices.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

void WriteRefused()
{
    ShowErrorBox(QStringLiteral("Alerte de sécurité : Ecriture non autorisée !"));
    throw SilentAbort();
}

void SaveFormPlacement(QWidget *window)
{
    const AppState &st = appState();
    if (st.WindowSettingsFile.isEmpty())
        return;
    IniFile ini(st.WindowSettingsFile);
    const QString section = window->objectName();
    const QRect g = window->geometry();
    ini.writeInteger(section, QStringLiteral("TOP"), g.top());
    ini.writeInteger(section, QStringLiteral("LEFT"), g.left());
    ini.writeInteger(section, QStringLiteral("WIDTH"), g.width());
    ini.writeInteger(section, QStringLiteral("HEIGHT"), g.height());
}

void RestoreFormPlacement(QWidget *window)
{
    const AppState &st = appState();
    if (st.WindowSettingsFile.isEmpty())
        return;
    const IniFile ini(st.WindowSettingsFile);
    const QString section = window->objectName();
    const QRect g = window->geometry();
    const int top = ini.readInteger(section, QStringLiteral("TOP"), g.top());
    const int left = ini.readInteger(section, QStringLiteral("LEFT"), g.left());
    window->move(left, top);
    const bool dialogBorder = window->minimumSize() == window->maximumSize();
    if (!dialogBorder)
        window->resize(ini.readInteger(section, QStringLiteral("WIDTH"), g.width()),
                       ini.readInteger(section, QStringLiteral("HEIGHT"), g.height()));
}

void ColourEditPanel(QWidget *panel, bool editable)
{
    const AppState &st = appState();
    for (QObject *child : panel->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (!w)
            continue;
        const bool entry = qobject_cast<QLineEdit *>(w) || qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w)
                           || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w);
        if (!entry)
            continue;
        const unsigned rgb = editable && w->isEnabled() ? st.EditColor : st.DisabledEditColor;
        QPalette pal = w->palette();
        pal.setColor(QPalette::Base, QColor::fromRgb(rgb));
        w->setPalette(pal);
    }
}

void ForceUpperCase(QLineEdit *edit)
{
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            const int pos = edit->cursorPosition();
            edit->setText(upper);
            edit->setCursorPosition(pos);
        }
    });
}

void MaskWithDegree(QLineEdit *edit)
{
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(edit->styleSheet() + QStringLiteral(" QLineEdit { lineedit-password-character: 176; }"));
}

QFont ArabicFont(int pixelSize)
{
    QFont f(QStringLiteral("Noto Sans Arabic"));
    f.setFamilies({QStringLiteral("Noto Sans Arabic"), QStringLiteral("Noto Naskh Arabic"), QStringLiteral("DejaVu Sans")});
    f.setPixelSize(pixelSize);
    f.setBold(true);
    return f;
}

void MakeArabicField(QLineEdit *edit)
{
    // The desktop owns the keyboard layouts on Linux: nothing is switched, the field reads right to left.
    edit->setLayoutDirection(Qt::RightToLeft);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit->setFont(ArabicFont(15));
}

QLineEdit *UpperCaseField(QWidget *parent, const char *objectName, int maxLength, bool masked)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(objectName));
    e->setMaxLength(maxLength);
    ForceUpperCase(e);
    if (masked)
        MaskWithDegree(e);
    return e;
}
