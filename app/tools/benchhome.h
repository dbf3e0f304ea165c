// The private home of a bench program: settings, documents, cache and configuration in a
// temporary folder, with the services the panels need, so that a run never reads or changes
// the user's own.
#pragma once

#include <board.h>
#include <configuration.h>
#include <log.h>
#include <paths.h>
#include <services.h>

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

namespace benchhome {

inline void useTemporaryHome(const QTemporaryDir &root)
{
    QCoreApplication::setOrganizationName(QStringLiteral("QuillonProBench"));
    QCoreApplication::setApplicationName(QStringLiteral("QuillonPro"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, root.path() + QStringLiteral("/settings"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, root.path() + QStringLiteral("/settings"));
    Paths::overrideDefaultRoots(root.path() + QStringLiteral("/documents"), root.path() + QStringLiteral("/cache"),
        root.path() + QStringLiteral("/config"));
    Services::add(new Configuration);
    Services::add(new Log);
    Board::initialize();
    Services::configuration()->setValue(Configuration::advancedOnlineInformation, false);
}

} // namespace benchhome
