/*
 * A custom message box that sizes itself to its text. It word-wraps the message at a fixed width,
 * shows a standard icon for the four known kinds, and builds its buttons from a bitmask, always in
 * the order of kButtons. Sizes are in units of the average character (AverageCharSize). The window
 * is centred on the primary screen, and paintEvent draws a rounded pink panel behind the text.
 * Esc, Enter and the close box are routed to the cancel or default button. done fades the window
 * out once before closing it with the chosen result code.
 */
#include "UError.h"

#include "Pause.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace {

// Each entry gives the flag bit tested against the requested buttons, the caption with its &
// mnemonic, and the result code done() receives; Help answers mrNone.
struct ButtonDef { int flag; const char *caption; int result; };
const ButtonDef kButtons[] = {
    {Msg::Yes, "&Oui", Msg::mrYes},          {Msg::No, "&Non", Msg::mrNo},
    {Msg::Ok, "OK", Msg::mrOk},              {Msg::Cancel, "Annuler", Msg::mrCancel},
    {Msg::Abort, "&Abandonner", Msg::mrAbort}, {Msg::Retry, "&Retenter", Msg::mrRetry},
    {Msg::Ignore, "&Ignorer", Msg::mrIgnore}, {Msg::All, "&Tous", Msg::mrAll},
    {Msg::NoToAll, "Non &pour tout", Msg::mrNoToAll}, {Msg::YesToAll, "O&ui pour tout", Msg::mrYesToAll},
    {Msg::Help, "&Aide", Msg::mrNone},
};

// Caption widths are measured once per run and kept.
int widestCaption(const QFont &font)
{
    // Computed with the font of the first call and reused after that, even if a later call passes
    // another font.
    static int widest = -1;
    if (widest < 0) {
        const QFontMetrics fm(font);
        widest = 0;
        for (const ButtonDef &b : kButtons)
            widest = std::max(widest, fm.horizontalAdvance(QString::fromUtf8(b.caption).remove(QLatin1Char('&'))) + 8);
    }
    return widest;
}

QFont pixelFont(const QString &family, int px, bool bold = false)
{
    QFont f(family);
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

} // namespace

QSize AverageCharSize(const QFont &font)
{
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const QFontMetrics fm(font);
    // The width is the average over the 52 letters, truncated by integer division; the height is
    // the font's full line height.
    return QSize(fm.horizontalAdvance(letters) / 52, fm.height());
}

QString TfrmError::captionFor(int kind)
{
    switch (kind) {
    case Msg::Warning: return QStringLiteral("Avertissement");
    case Msg::Error: return QStringLiteral("Erreur");
    case Msg::Information: return QStringLiteral("Information");
    case Msg::Confirmation: return QStringLiteral("Confirmation");
    // Any other kind gets the default title and, further on, no icon.
    default: return QStringLiteral("Gestion des détenus");
    }
}

TfrmError::TfrmError(const QString &text, int kind, int buttons, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmError"));
    setLayoutDirection(QApplication::layoutDirection());
    setWindowOpacity(240.0 / 255.0);
    setFont(pixelFont(QStringLiteral("DejaVu Sans"), 13)); // metric stand-in for Verdana
    setWindowTitle(captionFor(kind));

    // Both \r\n and a lone \r become \n, so callers that separate lines with \r get real line
    // breaks.
    const QString shown = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QFont labelFont = pixelFont(QStringLiteral("Liberation Sans"), 13, true); // Arial
    // The 100000 px height leaves the measure unbounded, so the result is the full height of the
    // wrapped text.
    const QRect measured = QFontMetrics(labelFont).boundingRect(QRect(0, 0, LabelWidth, 100000), Qt::TextWordWrap, shown);
    // The text area is at least 63 px: a 30 px text gives 40 and is raised to 63, for a window of
    // 165 px; a 200 px text gives 210 and a window of 312 px.
    m_h = std::max(measured.height() + 10, 63);
    const int height = m_h + 102;
    setFixedSize(ClientWidth, height);

    m_label = new QLabel(shown, this);
    m_label->setObjectName(QStringLiteral("lMessage"));
    m_label->setFont(labelFont);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_label->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    // The x of 60 leaves room for the icon; the height m_h + 18 matches the panel painted in
    // paintEvent.
    m_label->setGeometry(60, 4, LabelWidth, m_h + 18);

    const QSize cu = AverageCharSize(font());
    const int cx = cu.width(), cy = cu.height();
    // The icons table is indexed by kind itself, in the order Warning, Error, Information,
    // Confirmation.
    if (kind >= Msg::Warning && kind <= Msg::Confirmation) {
        static const QStyle::StandardPixmap icons[] = {QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical,
                                                       QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxQuestion};
        m_icon = new QLabel(this);
        m_icon->setObjectName(QStringLiteral("imgIcon"));
        m_icon->setPixmap(style()->standardIcon(icons[kind]).pixmap(32, 32));
        m_icon->setGeometry(8 * cx / 4, cy, 32, 32);
    }

    // Character-based units: with cx = 7 and cy = 16, buttons are 28 px high and max(87, widest
    // caption) px wide.
    const int buttonHeight = 14 * cy / 8;
    const int spacing = cx;
    const int buttonWidth = std::max(50 * cx / 4, widestCaption(font()));
    // Buttons are laid out in table order, whatever order the caller combined the flags in.
    for (const ButtonDef &b : kButtons) {
        if (!(buttons & b.flag))
            continue;
        auto *btn = new QPushButton(QString::fromUtf8(b.caption), this);
        btn->setObjectName(QStringLiteral("btn%1").arg(b.flag));
        // Auto-default is off so no button becomes default just by taking focus; Enter is handled
        // in keyPressEvent.
        btn->setAutoDefault(false);
        const int result = b.result;
        connect(btn, &QPushButton::clicked, this, [this, result]() { done(result); });
        m_buttons.emplace_back(b.flag, btn);
    }
    const int n = int(m_buttons.size());
    // The row is centred: n buttons plus n - 1 gaps of one character width; with no buttons, total
    // is 0.
    const int total = n * buttonWidth + std::max(0, n - 1) * spacing;
    int x = (ClientWidth - total) / 2;
    for (auto &[flag, btn] : m_buttons) {
        btn->setGeometry(x, height - 70, buttonWidth, buttonHeight);
        x += buttonWidth + spacing;
    }
    // The default is OK, else Yes; with neither (for example only Abort and Retry) there is none,
    // and Enter then acts only on a focused button.
    m_default = button(Msg::Ok) ? button(Msg::Ok) : button(Msg::Yes);
    if (m_default) {
        m_default->setDefault(true);
        m_default->setFocus();
    }
    // Esc maps to Cancel, else No, else OK; it can be null.
    m_cancel = button(Msg::Cancel) ? button(Msg::Cancel) : button(Msg::No) ? button(Msg::No) : button(Msg::Ok);

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height) / 2);
    }
}

QPushButton *TfrmError::button(int flag) const
{
    for (const auto &[f, b] : m_buttons)
        if (f == flag)
            return b;
    return nullptr;
}

void TfrmError::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(palette().color(QPalette::Mid));
    // A shadow rectangle first, then the pink panel on top of it; the widths are fixed and only
    // the height follows m_h.
    p.drawRoundedRect(QRectF(2, 2, 521, m_h + 18), 10, 10);
    p.setPen(QColor(128, 0, 0));
    p.setBrush(QColor(255, 128, 128));
    p.drawRoundedRect(QRectF(4, 1, 518, m_h + 23), 10, 10);
}

void TfrmError::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // With no cancel button, Esc is swallowed and the box stays open.
        if (m_cancel)
            m_cancel->click();
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // Plain Enter clicks the focused button, else the default one; Enter with a modifier goes
        // on to QDialog.
        QPushButton *focused = qobject_cast<QPushButton *>(focusWidget());
        if (focused)
            focused->click();
        else if (m_default)
            m_default->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmError::closeEvent(QCloseEvent *event)
{
    // The close box answers as Cancel does.
    if (!m_fading) {
        event->ignore();
        done(Msg::mrCancel);
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmError::done(int result)
{
    // The fade runs once and only while visible: opacity steps from 180 down by 8 to 12, which is
    // 22 steps, each repainted right away.
    if (!m_fading && isVisible()) {
        m_fading = true;
        for (int opacity = 180; opacity >= 10; opacity -= 8) {
            setWindowOpacity(opacity / 255.0);
            repaint();
            Pause(4);
        }
    }
    // Set even when nothing faded, so that closeEvent no longer redirects later close events.
    m_fading = true;
    QDialog::done(result);
}
