/*
 * Drives the address dialog through its combo box, OK button and static getUrl(), checking which
 * typed texts count as a game file address, what the clipboard proposes and how the stored history
 * is rewritten. The helpers find the child widgets by object name and read the history back from
 * the configuration. The fixture resets settings and clipboard, and a test that wants either
 * filled must do so before it builds a dialog. The getUrl() test queues its input first, because
 * the call blocks until the dialog closes.
 */
#include "urldialog.h"

#include <appenvironment.h>
#include <configuration.h>
#include <services.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>
#include <qstringprinter.h>

namespace {

QComboBox *combo(UrlDialog &dialog)
{
    return dialog.findChild<QComboBox *>(QStringLiteral("urlCombo"));
}

QPushButton *okButton(UrlDialog &dialog)
{
    return dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok);
}

QStringList history()
{
    return Services::configuration()->list(Configuration::liveHistory);
}

class UrlDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Both are shared by the whole process, so a history or address left by one test would
        // otherwise show up in the next dialog.
        apptest::resetSettings();
        QGuiApplication::clipboard()->clear();
    }
};

} // namespace

TEST_F(UrlDialogTest, AcceptsOnlyWebAddressesOfPgnFilesAndScripts)
{
    const struct
    {
        const char *typed;
        const char *url; // what `url` makes of it; empty: no address
        bool ok;
    } cases[] = {
        {"live.example.org/round1/games.pgn", "http://live.example.org/round1/games.pgn", true},
        {"example.pgn", "", false}, // a single dot
        {"https://live.example.org/GAMES.PGN", "https://live.example.org/GAMES.PGN", true},
        {"https://live.example.org/x.pgn.zip", "https://live.example.org/x.pgn.zip", false},
        {"https://live.example.org/relay/get.php?round=2", "https://live.example.org/relay/get.php?round=2", true},
        {"file://host.example.org/games/x.pgn", "", false},
        {"ftp://ftp.example.org/games/x.pgn", "", false},
        {"https://live.example.org/readme.txt", "https://live.example.org/readme.txt", false},
    };
    // One dialog serves all rows, so each new text must recompute both the address and the button;
    // accepted and refused rows are mixed to show the button going both ways.
    UrlDialog dialog;
    for (const auto &c : cases) {
        combo(dialog)->setEditText(QString::fromLatin1(c.typed));
        EXPECT_EQ(dialog.url().toString(), QString::fromLatin1(c.url)) << c.typed;
        EXPECT_EQ(okButton(dialog)->isEnabled(), c.ok) << c.typed;
    }
}

TEST_F(UrlDialogTest, OkStartsDisabledWithoutAValidAddress)
{
    UrlDialog dialog;
    EXPECT_TRUE(combo(dialog)->currentText().isEmpty());
    EXPECT_FALSE(okButton(dialog)->isEnabled());
}

TEST_F(UrlDialogTest, ClipboardAddressOfARelayViewerProposesItsGameFile)
{
    // The blanks and the line end are dropped, and tfd.htm is replaced by games.pgn in the same
    // folder.
    QGuiApplication::clipboard()->setText(QStringLiteral("  https://live.example.org/event/tfd.htm\n"));
    UrlDialog dialog;
    EXPECT_EQ(combo(dialog)->currentText(), QStringLiteral("https://live.example.org/event/games.pgn"));
    EXPECT_TRUE(okButton(dialog)->isEnabled());

    // Text that is no usable address is not proposed.
    QGuiApplication::clipboard()->setText(QStringLiteral("Nf3 d5 g3"));
    UrlDialog other;
    EXPECT_TRUE(combo(other)->currentText().isEmpty());
}

TEST_F(UrlDialogTest, HistoryKeepsTheChosenAddressFirstAndAtMost21Entries)
{
    apptest::setSetting(Configuration::liveHistory,
                        QStringList {QStringLiteral("https://a.example.org/a.pgn"), QStringLiteral("https://b.example.org/b.pgn"),
                                     QStringLiteral("https://c.example.org/c.pgn")});
    {
        UrlDialog dialog;
        EXPECT_EQ(combo(dialog)->count(), 3);
        combo(dialog)->setEditText(QStringLiteral("https://b.example.org/b.pgn"));
        dialog.accept();
    }
    EXPECT_EQ(history(),
              (QStringList {QStringLiteral("https://b.example.org/b.pgn"), QStringLiteral("https://a.example.org/a.pgn"),
                            QStringLiteral("https://c.example.org/c.pgn")}));

    // 25 stored addresses, h0 to h24, plus the new one exceed the limit. The 21 kept are the new
    // address and h0 to h19, hence many[19] as the last.
    QStringList many;
    for (int i = 0; i < 25; ++i)
        many << QStringLiteral("https://h%1.example.org/g.pgn").arg(i);
    apptest::setSetting(Configuration::liveHistory, many);
    UrlDialog dialog;
    combo(dialog)->setEditText(QStringLiteral("https://new.example.org/g.pgn"));
    dialog.accept();
    const QStringList stored = history();
    ASSERT_EQ(stored.size(), 21);
    EXPECT_EQ(stored.first(), QStringLiteral("https://new.example.org/g.pgn"));
    EXPECT_EQ(stored.last(), many[19]);
}

TEST_F(UrlDialogTest, GetUrlReturnsTheAddressOrNothingOnCancel)
{
    const QStringList before {QStringLiteral("https://a.example.org/a.pgn")};
    apptest::setSetting(Configuration::liveHistory, before);
    // Must be queued before getUrl(), which does not return while the dialog is open; the timer
    // then fires inside the dialog's own event loop.
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<UrlDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        combo(*dialog)->setEditText(QStringLiteral("www.example.org/games/x.pgn"));
        dialog->reject();
    });
    EXPECT_TRUE(UrlDialog::getUrl().isEmpty());
    EXPECT_EQ(history(), before);

    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<UrlDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        combo(*dialog)->setEditText(QStringLiteral("www.example.org/games/x.pgn"));
        okButton(*dialog)->click();
    });
    EXPECT_EQ(UrlDialog::getUrl(), QStringLiteral("http://www.example.org/games/x.pgn"));
    // The history keeps the text as typed, whereas the returned address has gained its http
    // scheme.
    EXPECT_EQ(history().first(), QStringLiteral("www.example.org/games/x.pgn"));
}
