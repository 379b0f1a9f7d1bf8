/*
 * Line edit for amounts. A validator limits what can be typed; value normalises the decimal point
 * and removes no-break spaces before Money::parse; leaving the field rewrites the text in the
 * standard money format.
 */
#include "MoneyEdit.h"

#include "Formats.h"

#include <QRegularExpressionValidator>

TMoneyEdit::TMoneyEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Digits with blanks, a sign, at most two decimals; 13 digits before the point at most.
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^-?[0-9 \\x{00A0}]{0,17}([.,][0-9]{0,2})?$")), this));
    setValue(Money());
}

std::optional<Money> TMoneyEdit::value() const
{
    QString t = text().trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.')).remove(QChar(0x00A0));
    if (t.isEmpty())
        return Money();
    return Money::parse(t);
}

void TMoneyEdit::setValue(Money amount)
{
    setText(Formats::formatMoney(amount));
}

void TMoneyEdit::focusOutEvent(QFocusEvent *event)
{
    // Text that does not parse stays as typed.
    if (const auto v = value())
        setValue(*v);
    QLineEdit::focusOutEvent(event);
}
