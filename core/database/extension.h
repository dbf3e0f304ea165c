// Every file the application opens or imports is classified by its file-name extension
// alone; these are the small questions the shell and the dialogs ask about it. The
// classification is the import factory's, so that opening and importing agree.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QUrl>

class Extension
{
    Q_DECLARE_TR_FUNCTIONS(Extension)

public:
    enum Format { Unsupported = 0, Native = 1, ZerezBase = 2, Epd = 3, Pgn = 4 };

    static Format format(const QString &fileName);
    // Unsupported unless the URL names an existing regular local file.
    static Format format(const QUrl &url);
    static bool isSupported(const QString &fileName) { return format(fileName) != Unsupported; }
    static bool isSupported(const QUrl &url) { return format(url) != Unsupported; }
    static bool isNative(const QString &fileName) { return format(fileName) == Native; }
    // ZerezBase files are read, never written.
    static bool isReadOnly(const QString &fileName) { return format(fileName) == ZerezBase; }
    // EPD files can be imported but not opened as a database.
    static bool isOpenable(const QString &fileName);
    // The filter of the open dialog.
    static QString openFilePattern();
};
