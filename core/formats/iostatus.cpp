/*
 * Builds error statuses from a fixed set of messages and prints statuses for debugging.
 * standardText() supplies the English pattern; error() fills it twice, with the full file name for
 * the log and, translated, with the bare name for the user. Building such a status therefore has a
 * side effect: the warning is sent even if the caller drops the status.
 */
#include "iostatus.h"

#include "formatslog.h"

#include <QFileInfo>

// QT_TR_NOOP only marks the literals for the translation tools and returns them unchanged, so
// error() can look them up later with tr().
QString IOStatus::standardText(StandardError error)
{
    switch (error) {
    case CannotCreate:
        return QT_TR_NOOP("cannot create the database '%1'.");
    case CannotCreateTemporary:
        return QT_TR_NOOP("cannot create the temporary database for '%1'.");
    case CannotOpen:
        return QT_TR_NOOP("cannot open the database '%1'.");
    case CannotSave:
        return QT_TR_NOOP("cannot save the database '%1'.");
    case DoesNotExist:
        return QT_TR_NOOP("the database '%1' does not exist.");
    case Incomplete:
        return QT_TR_NOOP("the database '%1' is incomplete.");
    case NoGames:
        return QT_TR_NOOP("the database '%1' has no games.");
    case NotSupported:
        return QT_TR_NOOP("the operation '%1' is not supported.");
    case NewerVersion:
        return QT_TR_NOOP("the database '%1' was created in a newer version of TORVEX Quillon Pro. Please "
                          "upgrade to open this file.");
    case IncorrectFormat:
        return QT_TR_NOOP("the database '%1' has incorrect format.");
    case Damaged:
        return QT_TR_NOOP("the database '%1' is damaged.");
    case NotReadable:
        return QT_TR_NOOP("the database '%1' cannot be read: permission denied.");
    case NotNative:
        return QT_TR_NOOP("the file '%1' is not a database of TORVEX Quillon Pro.");
    }
    return QString();
}

IOStatus IOStatus::error(StandardError error, const QString &fileName)
{
    const QString text = standardText(error);
    FormatsLog::databaseWarning(text.arg(fileName));
    // With Damaged and "/data/club.old.tqp" the log gets the whole path, while the user reads
    // "Error: the database 'club.old' is damaged."
    const QString message = tr(text.toUtf8().constData()).arg(QFileInfo(fileName).completeBaseName());
    return IOStatus(tr("Error: %1").arg(message));
}

QDebug operator<<(QDebug debug, const IOStatus &status)
{
    // Restores the caller's spacing and quoting, which the branches below change.
    QDebugStateSaver saver(debug);
    switch (status.result()) {
    case IOStatus::Ok:
        debug.nospace() << "IOStatus(OK)";
        break;
    case IOStatus::Cancelled:
        debug.nospace() << "IOStatus(Cancelled)";
        break;
    case IOStatus::Error:
        debug.nospace().noquote() << "IOStatus(Error:" << status.errorMessage() << ")";
        break;
    }
    return debug;
}
