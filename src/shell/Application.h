#pragma once

#include <QApplication>
#include <QTranslator>

#include <exception>

// The application object: errors that no window catches reach the default
// handler, which shows them and lets the program go on.
class TApplication : public QApplication
{
public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

private:
    // Qt's own texts (file dialogs, standard buttons, context menus) in French.
    QTranslator m_qtFrench;
};

// Shows the error in the standard error box titled "Gestion des détenus";
// a silent abort shows nothing.
void HandleUncaught(std::exception_ptr error);
