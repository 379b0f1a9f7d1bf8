/*
 * Shared window helpers: saving and restoring window placement in an INI file, correcting windows
 * placed off screen, colouring entry fields, input conventions (upper case, masked, Arabic right
 * to left) and small factories for labels and buttons. SaveFormPlacement writes the placement, and
 * RestoreFormPlacement reads it back and ends with KeepOnScreen. KeepOnScreen gathers the screen
 * areas and leaves the geometry decision to FrameOnScreen, which works on rectangles alone. The
 * settings file comes from the application state, and when its name is empty placement is neither
 * saved nor restored.
 */
#include "UHelpers.h"

#include "AppState.h"
#include "Errors.h"
#include "IniFile.h"
#include "UiServices.h"

#include <QGraphicsDropShadowEffect>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>

void WriteRefused()
{
    ShowErrorBox(QStringLiteral("Alerte de sécurité : Ecriture non autorisée !"));
    // The throw is unconditional, which is what lets the header declare this function noreturn; it
    // unwinds the current command after the box has been shown.
    throw SilentAbort();
}

void SaveFormPlacement(QWidget *window)
{
    const AppState &st = appState();
    if (st.WindowSettingsFile.isEmpty())
        return;
    IniFile ini(st.WindowSettingsFile);
    // The window's object name is the INI section, so windows that share a name also share one
    // placement.
    const QString section = window->objectName();
    // The position of the frame, as move() takes it back; the size of the inside, as resize() does.
    const QPoint p = window->pos();
    ini.writeInteger(section, QStringLiteral("TOP"), p.y());
    ini.writeInteger(section, QStringLiteral("LEFT"), p.x());
    ini.writeInteger(section, QStringLiteral("WIDTH"), window->width());
    ini.writeInteger(section, QStringLiteral("HEIGHT"), window->height());
}

void RestoreFormPlacement(QWidget *window)
{
    const AppState &st = appState();
    if (st.WindowSettingsFile.isEmpty())
        return;
    const IniFile ini(st.WindowSettingsFile);
    const QString section = window->objectName();
    const QRect g = window->geometry();
    // Keys that are missing default to the current geometry, so on a first run the window stays
    // where it is.
    const int top = ini.readInteger(section, QStringLiteral("TOP"), g.top());
    const int left = ini.readInteger(section, QStringLiteral("LEFT"), g.left());
    window->move(left, top);
    // Equal minimum and maximum sizes mark a fixed-size window, and its stored width and height
    // are ignored.
    const bool dialogBorder = window->minimumSize() == window->maximumSize();
    if (!dialogBorder)
        window->resize(ini.readInteger(section, QStringLiteral("WIDTH"), g.width()),
                       ini.readInteger(section, QStringLiteral("HEIGHT"), g.height()));
    KeepOnScreen(window);
}

QRect FrameOnScreen(const QRect &frame, const QList<QRect> &screens, bool resizable)
{
    if (screens.isEmpty())
        return frame;
    // The thresholds shrink for small frames: a frame 40 pixels wide only needs 40 pixels of width
    // visible.
    const int needWidth = std::min(50, frame.width());
    const int needHeight = std::min(50, frame.height());
    const QRect title(frame.left(), frame.top(), frame.width(), std::min(30, frame.height()));
    bool shown = false;
    bool titleShown = false;
    for (const QRect &screen : screens) {
        const QRect seen = frame.intersected(screen);
        // The two tests may be met on different screens; each needs only one screen that satisfies
        // it.
        shown = shown || (seen.width() >= needWidth && seen.height() >= needHeight);
        const QRect titleSeen = title.intersected(screen);
        // The title strip has to be seen over its full height on a single screen; a strip split
        // across two screens does not count.
        titleShown = titleShown || (titleSeen.width() >= needWidth && titleSeen.height() == title.height());
    }
    if (shown && titleShown)
        return frame;
    const QRect &primary = screens.first();
    // Example: a resizable 1200 x 800 frame on a 1024 x 768 primary area becomes 1024 x 768 at the
    // area's corner, and a 400 x 300 frame moves to left +312, top +234. A fixed-size frame keeps
    // its size, and max(0, …) pins it to the top-left when it is too large.
    const QSize size = resizable ? frame.size().boundedTo(primary.size()) : frame.size();
    const int left = primary.left() + std::max(0, (primary.width() - size.width()) / 2);
    const int top = primary.top() + std::max(0, (primary.height() - size.height()) / 2);
    return QRect(QPoint(left, top), size);
}

void KeepOnScreen(QWidget *window)
{
    QList<QRect> screens;
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary || !window->isWindow())
        return;
    // The primary area goes first because FrameOnScreen centres the window on screens.first().
    screens << primary->availableGeometry();
    for (const QScreen *screen : QGuiApplication::screens())
        if (screen != primary)
            screens << screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    // Unequal minimum and maximum sizes mean the window is resizable, so only such windows may be
    // shrunk.
    const bool resizable = window->minimumSize() != window->maximumSize();
    const QRect target = FrameOnScreen(frame, screens, resizable);
    if (target == frame)
        return;
    if (target.size() != frame.size())
        window->resize(window->size() - (frame.size() - target.size()));
    window->move(target.topLeft());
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
        // A field that is enabled but sits on a non-editable panel also gets the disabled colour.
        const unsigned rgb = editable && w->isEnabled() ? st.EditColor : st.DisabledEditColor;
        QPalette pal = w->palette();
        pal.setColor(QPalette::Base, QColor::fromRgb(rgb));
        w->setPalette(pal);
    }
}

void ForceUpperCase(QLineEdit *edit)
{
    // textEdited fires only on user edits and not on setText, so the setText inside does not run
    // this handler again; the cursor position is saved and put back because setText moves the
    // cursor to the end.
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
    // Appended to any existing style sheet rather than replacing it.
    edit->setStyleSheet(edit->styleSheet() + QStringLiteral(" QLineEdit { lineedit-password-character: 176; }"));
}

QFont ArabicFont(int pixelSize)
{
    QFont f(QStringLiteral("Noto Sans Arabic"));
    // The family list gives fallbacks, tried in order when the first family is not installed.
    f.setFamilies({QStringLiteral("Noto Sans Arabic"), QStringLiteral("Noto Naskh Arabic"), QStringLiteral("DejaVu Sans")});
    f.setPixelSize(pixelSize);
    f.setBold(true);
    return f;
}

void MakeArabicField(QLineEdit *edit)
{
    // The desktop owns the keyboard layouts on Linux: nothing is switched, the field reads right to left.
    edit->setLayoutDirection(Qt::RightToLeft);
    // Absolute: in a right-to-left field a plain AlignRight means the left edge.
    edit->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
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

namespace {

class MiddleElidedLabel : public QLabel
{
public:
    MiddleElidedLabel(const QString &text, QWidget *parent) : QLabel(parent), m_text(text)
    {
        setToolTip(text);
        setMinimumWidth(40);
        // The Ignored horizontal policy lets layouts shrink the label below its text width, down
        // to the 40-pixel minimum, and that is what makes the middle elision happen.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // The full text is set first; resizeEvent replaces it with the elided text once the label
        // has a width.
        QLabel::setText(text);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // Usable width is the contents width minus the margin on each side and 2 more pixels; 200
        // pixels with margin 0 give 198, and a negative result becomes 0.
        const int room = contentsRect().width() - 2 * margin() - 2;
        QLabel::setText(fontMetrics().elidedText(m_text, Qt::ElideMiddle, std::max(0, room)));
    }

private:
    QString m_text;
};

} // namespace

QLabel *ElidedLabel(const QString &text, QWidget *parent)
{
    return new MiddleElidedLabel(text, parent);
}

QPushButton *CommandButton(QWidget *parent, const char *name, const QString &text, const QString &hint)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setAutoDefault(false);
    return b;
}

QLabel *SheetTitleLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    QFont big = label->font();
    big.setPixelSize(26);
    big.setBold(true);
    label->setFont(big);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("QLabel { color: navy; }"));
    // The effect is parented to the label, so it is deleted with it.
    auto *shadow = new QGraphicsDropShadowEffect(label);
    shadow->setOffset(2, 2);
    shadow->setColor(Qt::gray);
    label->setGraphicsEffect(shadow);
    return label;
}
