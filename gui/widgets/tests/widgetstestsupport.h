// Shared pieces of the widget tests: the real engines of the engine widgets (Debian's
// stockfish, our multi-threaded build with its files in a temporary home, and a copy of
// /bin/true that is no engine), and a catcher of the URLs handed to the platform.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

// Receives the local-file URLs that widgets hand to the platform's opener while it exists.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    UrlCatcher();
    ~UrlCatcher() override;
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

namespace enginewidgetstest {

QString stockfishPath();
QString ourEnginePath();
// A copy of /bin/true in a temporary folder: a program that answers nothing.
QString notAnEnginePath();
// A plain file that is not executable.
QString plainFilePath();
// Empties the settings group "Engines".
void clearEngineList();

} // namespace enginewidgetstest
