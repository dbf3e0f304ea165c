/*
 * Opens pages through the desktop services after turning away placeholder addresses. Once
 * installBrowserLauncher has run, http and https addresses come back to BrowserLauncher, which
 * starts the given program and watches how it ends. Both routes report failure through
 * tellNoBrowser.
 */
#include "webpage.h"

#include "shellmessages.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>

namespace WebPage {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("WebPage", text);
}

void tellNoBrowser(const QUrl &url)
{
    ShellMessages::warning(
        tr("The page %1 cannot be opened: no web browser was found to show it.").arg(url.toString()),
        tr("Web page"), Qt::PlainText);
}

// The handler of web addresses: the desktop's launcher, watched until it ends.
class BrowserLauncher : public QObject
{
    Q_OBJECT

public:
    BrowserLauncher(const QString &program, QObject *parent)
        : QObject(parent)
        , m_program(program)
    { }

    ~BrowserLauncher() override
    {
        // A launcher that still runs has started a browser and waits for it: the browser
        // outlives the program, so its launcher is left running too.
        for (QProcess *process : findChildren<QProcess *>()) {
            // A child is deleted with its parent, and deleting a running QProcess kills its
            // program. Detaching it avoids that.
            if (process->state() != QProcess::NotRunning)
                process->setParent(nullptr);
        }
    }

public slots:
    void open(const QUrl &url)
    {
        auto *process = new QProcess(this);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        // Only a failed start is handled here, since finished never follows it. A crash emits both
        // signals and is left to the handler below, so the user gets one warning.
        connect(process, &QProcess::errorOccurred, this, [process, url](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;
            tellNoBrowser(url);
            process->deleteLater();
        });
        // A crash or a nonzero exit code counts as no browser found. The process is still emitting
        // its signal, hence the deferred deletion.
        connect(process, &QProcess::finished, this, [process, url](int code, QProcess::ExitStatus status) {
            if (status != QProcess::NormalExit || code != 0)
                tellNoBrowser(url);
            process->deleteLater();
        });
        process->start(m_program, {url.toString(QUrl::FullyEncoded)});
    }

private:
    QString m_program;
};

} // namespace

bool isPlaceholder(const QUrl &url)
{
    const QString host = url.host().toLower();
    if (!url.isValid())
        return true;
    if (host.isEmpty())
        return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    const QString topLevel = host.section(QLatin1Char('.'), -1);
    const QString domain = host.section(QLatin1Char('.'), -2);
    return topLevel == QLatin1String("example") || topLevel == QLatin1String("invalid")
        || topLevel == QLatin1String("test") || domain == QLatin1String("example.com")
        || domain == QLatin1String("example.net") || domain == QLatin1String("example.org");
}

bool open(const QUrl &url)
{
    if (isPlaceholder(url)) {
        ShellMessages::warning(tr("The page %1 cannot be opened: its address is a placeholder that names no "
                                  "real web site.")
                                   .arg(url.toString()),
            tr("Web page"), Qt::PlainText);
        return false;
    }
    // With the launcher installed, true means only that the address was handed over. A launch that
    // fails later shows its own warning.
    if (QDesktopServices::openUrl(url))
        return true;
    tellNoBrowser(url);
    return false;
}

void installBrowserLauncher(const QString &program)
{
    // Owned by the application object, so it lives as long as the handlers may be called. Qt finds
    // "open" by name, so it must remain a slot taking one QUrl.
    auto *launcher = new BrowserLauncher(program, QCoreApplication::instance());
    for (const char *scheme : {"http", "https"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), launcher, "open");
}

} // namespace WebPage

#include "webpage.moc"
