// Takes the links the program hands to the desktop, for tests that register it as the
// handler of a scheme (QDesktopServices::setUrlHandler with the slot "open").
#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls.append(url); }
};
