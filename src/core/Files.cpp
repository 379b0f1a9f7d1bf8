/*
 * Helpers for writing files in place. FileFault turns a Qt file error into a French reason
 * followed by the system's text. PartName gives a hidden temporary name beside the target.
 * ReplaceFile renames the finished file over the target through std::filesystem, in one step.
 */
#include "Files.h"

#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

QString FileFault(const QFileDevice &file)
{
    QString reason;
    switch (file.error()) {
    case QFileDevice::OpenError:
    case QFileDevice::PermissionsError:
        // Open and permission errors share one message, because both are reported as an
        // unreachable or write-protected folder.
        reason = QStringLiteral("le dossier est introuvable ou protégé en écriture");
        break;
    case QFileDevice::WriteError:
    case QFileDevice::ResourceError:
        reason = QStringLiteral("l'écriture a échoué (support plein ou retiré ?)");
        break;
    case QFileDevice::RenameError:
        reason = QStringLiteral("le fichier n'a pas pu prendre son nom");
        break;
    case QFileDevice::ReadError:
        reason = QStringLiteral("la lecture a échoué");
        break;
    default:
        reason = QStringLiteral("erreur d'entrée/sortie");
        break;
    }
    return reason + QStringLiteral(" (") + file.errorString() + QLatin1Char(')');
}

QString PartName(const QString &target)
{
    const QFileInfo info(target);
    // For example, "/d/x.ini" gives "/d/.x.ini.part".
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".part");
}

bool ReplaceFile(const QString &finished, const QString &target, QString *fault)
{
    std::error_code failed;
    // Both names are encoded with QFile::encodeName, so the rename sees the same bytes that Qt
    // used to write the file.
    std::filesystem::rename(QFile::encodeName(finished).toStdString(), QFile::encodeName(target).toStdString(), failed);
    if (!failed)
        return true;
    // On failure the finished file is removed, so no part file is left behind.
    QFile::remove(finished);
    if (fault)
        *fault = QString::fromLocal8Bit(failed.message());
    return false;
}
