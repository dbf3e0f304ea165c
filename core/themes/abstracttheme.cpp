/*
 * Lists the files in a folder that end in a suffix and cuts that suffix off; a missing folder
 * gives an empty list.
 */
#include "abstracttheme.h"

#include <QDir>
#include <QGuiApplication>

#include <cmath>

QStringList AbstractTheme::findFiles(const QString &folder, const QString &suffix)
{
    const QStringList files = QDir(folder).entryList(
        {QStringLiteral("*") + suffix}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    QStringList names;
    names.reserve(files.size());
    for (const QString &file : files)
        names.append(file.chopped(suffix.size()));
    return names;
}
