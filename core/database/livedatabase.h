// A PGN text fetched from a web address, shown through a native working copy. It is
// never filled by open(): the open handler downloads the address and hands the text to
// importContent() when open() fails, or merges it into the copy that open() found.
// Credentials in the address ("user:password@") are dropped before the address is kept
// anywhere: the copy, the log, the session.
#pragma once

#include "converteddatabase.h"

#include <QUrl>

class LiveDatabase : public ConvertedDatabase
{
    Q_OBJECT

public:
    explicit LiveDatabase(const QUrl &url, QObject *parent = nullptr);

    // The address without its user information.
    static QUrl publicUrl(const QUrl &url);

    IOStatus importContent(const QString &pgnText);
    IOStatus importDatabase() override;
    IOStatus save() override;
    bool isFileWritable() const override;

private:
    QUrl m_url;
};
