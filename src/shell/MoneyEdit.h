#pragma once

#include "Money.h"

#include <QLineEdit>

#include <optional>

// An amount typed by the clerk: two decimals, blanks between thousands,
// right-aligned; "." or "," as decimal point. The amount is read and written
// as Money, never through a floating-point number.
class TMoneyEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TMoneyEdit(QWidget *parent = nullptr);

    // Nothing when the text is not an amount (empty counts as zero).
    std::optional<Money> value() const;
    void setValue(Money amount);

protected:
    void focusOutEvent(QFocusEvent *event) override;
};
