// Opens a web page in the user's browser, or tells the user why it did not open: an
// address that is only a placeholder (the reserved example and test names), or no browser.
#pragma once

#include <QUrl>

namespace WebPage {

// Hands the page to the desktop; false (after a message naming the address) when it cannot.
bool open(const QUrl &url);
// Whether the address names no real site: a web address without a host, or a name reserved
// for examples and tests.
bool isPlaceholder(const QUrl &url);

} // namespace WebPage
