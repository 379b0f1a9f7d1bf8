#include "Application.h"

#include "Errors.h"
#include "FbConnection.h"
#include "UiServices.h"

#include <QLibraryInfo>

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    // Without the translations package Qt keeps its English texts: nothing else changes.
    if (m_qtFrench.load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&m_qtFrench);
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // A window whose closing failed half-way stays open: a close event
        // is accepted until its handler says otherwise.
        if (event->type() == QEvent::Close)
            event->ignore();
        HandleUncaught(std::current_exception());
        return false;
    }
}

void HandleUncaught(std::exception_ptr error)
{
    QString message;
    try {
        std::rethrow_exception(error);
    } catch (const SilentAbort &) {
        return;
    } catch (const fb::Error &e) {
        // A lost connection has been announced by the data module already.
        if (fb::isLostConnection(e))
            return;
        message = e.message();
    } catch (const AppError &e) {
        message = e.message();
    } catch (const std::exception &e) {
        message = QString::fromLocal8Bit(e.what());
    } catch (...) {
        message = QStringLiteral("Erreur inconnue.");
    }
    ShowMessageDialog(message, Msg::Custom, Msg::Ok);
}
