#include "webpage.h"

#include "shellmessages.h"

#include <QCoreApplication>
#include <QDesktopServices>

namespace WebPage {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("WebPage", text);
}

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
    const QString address = url.toString();
    if (isPlaceholder(url)) {
        ShellMessages::warning(tr("The page %1 cannot be opened: its address is a placeholder that names no "
                                  "real web site.")
                                   .arg(address),
            tr("Web page"), Qt::PlainText);
        return false;
    }
    if (QDesktopServices::openUrl(url))
        return true;
    ShellMessages::warning(
        tr("The page %1 cannot be opened: no web browser was found to show it.").arg(address), tr("Web page"),
        Qt::PlainText);
    return false;
}

} // namespace WebPage
