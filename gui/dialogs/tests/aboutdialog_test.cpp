/*
 * Checks the about dialog through its static texts and through child labels found by object name.
 * Links are followed by emitting linkActivated on a label, so no mouse or real browser is
 * involved. The URL handler and the data root belong to the whole process, so each test that
 * changes one also puts it back. The recorder class has Q_OBJECT in this .cpp, which is why the
 * moc output is included at the end.
 */
#include "aboutdialog.h"

#include <appenvironment.h>
#include <paths.h>
#include <piecetheme.h>
#include <squaretheme.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScopeGuard>
#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>
#include <qstringprinter.h>

namespace {

// Receives the links the desktop would open in the browser.
class LinkRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls.append(url); }
};

QString labelText(AboutDialog &dialog, const char *name)
{
    // findChild returns null for an unknown name, so renaming a label in the dialog crashes the
    // test here instead of failing an expectation.
    return dialog.findChild<QLabel *>(QString::fromLatin1(name))->text();
}

} // namespace

TEST(AboutDialog, TextsNameTheRunningQtAndTheServerStateWithoutTranslatorCredit)
{
    AboutDialog dialog;
    // qVersion() gives the version of the Qt library loaded at run time, which may be newer than
    // the one compiled against.
    EXPECT_EQ(AboutDialog::qtVersion(), QString::fromLatin1(qVersion()));
    const QString other = labelText(dialog, "otherLabel");
    EXPECT_TRUE(other.contains(QStringLiteral("<a href=\"aboutqt\">Qt %1</a>").arg(QString::fromLatin1(qVersion()))));
    EXPECT_TRUE(other.startsWith(QStringLiteral("<style>a {text-decoration: none}li {margin-bottom: 0.25em}</style>")));
    const QString description = labelText(dialog, "descriptionLabel");
    EXPECT_TRUE(description.contains(QStringLiteral("Version: ")));
    EXPECT_TRUE(description.endsWith(QStringLiteral("TORVEX server status: not connected")));
    EXPECT_FALSE(description.contains(QStringLiteral("Translated by")));
}

// The program's icon, drawn by the build: opaque within its rounded frame, clear outside it.
TEST(AboutDialog, ShowsTheProgramsIcon)
{
    const QImage icon(QStringLiteral(":images/icon.png"));
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(256, 256));
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(icon.pixel(128, 128)), 255);
    AboutDialog dialog;
    const QPixmap shown = dialog.findChild<QLabel *>(QStringLiteral("iconLabel"))->pixmap();
    // QImage equality also compares the pixel format, and a pixmap may hand back a different one,
    // hence the conversion before comparing.
    EXPECT_EQ(shown.toImage().convertToFormat(icon.format()), icon);
}

TEST(AboutDialog, QtLinkOpensQtsBoxOverTheDialogAndOtherLinksGoToTheBrowser)
{
    LinkRecorder recorder;
    // The handler is called by slot name, so "open" has to stay a slot that takes a QUrl.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    AboutDialog dialog;
    dialog.show();
    QString boxTitle;
    // The timer must be set before the link is activated: the box is modal and runs its own event
    // loop inside the emit, where this callback closes it. A failed ASSERT_NE leaves only the
    // lambda.
    QTimer::singleShot(0, [&] {
        QWidget *box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        boxTitle = box->windowTitle();
        box->close();
    });
    emit dialog.findChild<QLabel *>(QStringLiteral("otherLabel"))->linkActivated(QStringLiteral("aboutqt"));
    EXPECT_TRUE(boxTitle.contains(QStringLiteral("Qt")));
    EXPECT_TRUE(dialog.isVisible());

    emit dialog.findChild<QLabel *>(QStringLiteral("otherLabel"))->linkActivated(QStringLiteral("https://fontawesome.com/v4/"));
    // Unregistered before the ASSERT below, which may return early while the recorder is about to
    // be destroyed.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(recorder.urls.size(), 1);
    EXPECT_EQ(recorder.urls[0], QUrl(QStringLiteral("https://fontawesome.com/v4/")));
    EXPECT_TRUE(dialog.isVisible());
}

// Every piece set and board texture the program ships, and the database engine it links, has
// its credit.
TEST(AboutDialog, CreditsNameEveryShippedSetAndTextureAndSqlite)
{
    Paths::setDataRoot(apptest::shippedDataRoot());
    const auto restore = qScopeGuard([] { Paths::setDataRoot(apptest::dataRoot()); });
    const QStringList sets = PieceTheme::themes();
    const QStringList textures = SquareTheme::themes();
    // The lower bounds keep the loop below from passing merely because a list came back empty.
    EXPECT_GE(sets.size(), 4);
    EXPECT_GE(textures.size(), 4);
    const QString credits = AboutDialog::otherSoftware();
    for (const QString &name : sets + textures)
        EXPECT_TRUE(credits.contains(name)) << qPrintable(name);
    EXPECT_TRUE(credits.contains(QStringLiteral("SQLite")));
}

#include "aboutdialog_test.moc"
