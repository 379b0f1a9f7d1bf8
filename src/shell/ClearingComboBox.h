#pragma once

#include <QComboBox>

#include <functional>

// A filter box: opening its drop-down first clears its choice, and however
// the drop-down closes (a choice, Esc, a click elsewhere) `closed` runs, so
// that what the box filters follows what it shows.
class TClearingComboBox : public QComboBox
{
public:
    using QComboBox::QComboBox;
    ~TClearingComboBox() override;

    std::function<void()> closed;

    void showPopup() override;
    void hidePopup() override;
};
