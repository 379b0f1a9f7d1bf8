#include "ClearingComboBox.h"

#include <QAbstractItemView>

TClearingComboBox::~TClearingComboBox()
{
    // The drop-down may close while the window is taken down.
    closed = nullptr;
}

void TClearingComboBox::showPopup()
{
    setCurrentIndex(-1);
    QComboBox::showPopup();
}

void TClearingComboBox::hidePopup()
{
    const bool wasShown = view()->isVisible();
    QComboBox::hidePopup();
    if (wasShown && closed)
        closed();
}
