#include "webpage.h"

#include "shellmessages.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

// The desktop's launcher runs apart from the program: when it cannot start or finds no
// browser, the user is told later, naming the address; one that opens the page says nothing.
TEST(WebPage, ALauncherThatFindsNoBrowserIsReported)
{
    const QUrl page(QStringLiteral("https://www.debian.org/doc/"));
    const auto end = qScopeGuard([] {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        ShellMessages::endScript();
    });
    const struct
    {
        const char *program;
        bool told;
    } cases[] = {
        {"false", true}, // ends with a failure, as xdg-open without a browser
        {"/nonexistent/xdg-open", true}, // cannot start
        {"true", false},
    };
    for (const auto &c : cases) {
        WebPage::installBrowserLauncher(QString::fromLatin1(c.program));
        ShellMessages::script({QVariant()});
        EXPECT_TRUE(WebPage::open(page)) << c.program;
        if (c.told) {
            ASSERT_TRUE(QTest::qWaitFor([] { return !ShellMessages::shownTexts().isEmpty(); })) << c.program;
            EXPECT_TRUE(ShellMessages::shownTexts()[0].contains(page.toString())) << c.program;
            EXPECT_TRUE(ShellMessages::shownTexts()[0].contains(QStringLiteral("no web browser")))
                << c.program;
        } else {
            // The launcher has ended once its process is gone.
            ASSERT_TRUE(QTest::qWaitFor([] { return qApp->findChildren<QProcess *>().isEmpty(); }))
                << c.program;
            EXPECT_TRUE(ShellMessages::shownTexts().isEmpty()) << c.program;
        }
    }
}
