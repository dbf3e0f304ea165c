// Opens a web page in the user's browser, or tells the user why it did not open: an
// address that is only a placeholder (the reserved example and test names), or no browser.
#pragma once

#include <QString>
#include <QUrl>

namespace WebPage {

// Hands the page to the desktop; false (after a message naming the address) when it cannot.
// A launcher that fails later (below) tells the user then.
bool open(const QUrl &url);
// Whether the address names no real site: a web address without a host, or a name reserved
// for examples and tests.
bool isPlaceholder(const QUrl &url);

// Web addresses go to the program (the desktop's launcher, "xdg-open") with the address as
// its argument; when it cannot be started or ends with a failure (it found no browser), the
// user is told. Installed by the application where the desktop opens pages through it.
void installBrowserLauncher(const QString &program);

} // namespace WebPage
