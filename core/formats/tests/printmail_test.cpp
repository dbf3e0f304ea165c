/*
 * Checks that games print to PDF and that mail messages are built, handed over and, failing that,
 * written to a file. The print tests pass one small game with two diagram markers to Printout,
 * then look at the document it built and at the bytes on disk. The mail tests set up an Email and
 * compare the message, argument list or script it produces; callbacks stand in for the mail
 * program and the file opener, so sending starts nothing real. Checks that need an outside tool
 * come last in their test and are skipped where it is absent.
 */
#include "email.h"
#include "formathtmldiagrams.h"
#include "gamesource.h"
#include "pgnimport.h"
#include "printers.h"
#include "printout.h"
#include "writer_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using writertest::gameFromMoves;

namespace {

// The two markers lead to the resources diagram1.png and diagram2.png that the first print test
// looks up. The second marker follows other text, so a marker need not be the whole comment.
Game diagramGame()
{
    Game game = gameFromMoves({QStringLiteral("e4"), QStringLiteral("e5"), QStringLiteral("Nf3")});
    game.setTag(TagWhite, QStringLiteral("White"));
    game.setTag(TagBlack, QStringLiteral("Black"));
    game.setComment(1, QStringLiteral("[diagram]"));
    game.setComment(3, QStringLiteral("Again [diagram]"));
    return game;
}

// A file that cannot be opened gives the same empty array as an empty file, so the callers' checks
// for a prefix or content fail in both cases.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(Printout, DiagramsBecomeDocumentResourcesAndPdfRendersToPages)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("game.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    Printout printout;
    ASSERT_TRUE(printout.printGame(&printer, diagramGame()));
    EXPECT_FALSE(printout.document()
                     .resource(QTextDocument::ImageResource, QUrl(QStringLiteral("diagram1.png")))
                     .isNull());
    EXPECT_FALSE(printout.document()
                     .resource(QTextDocument::ImageResource, QUrl(QStringLiteral("diagram2.png")))
                     .isNull());
    // The printer was created with HighResolution, so 72 shows that printGame() sets the
    // resolution on the caller's printer itself.
    EXPECT_EQ(printer.resolution(), 72);
    EXPECT_TRUE(contents(pdf).startsWith("%PDF"));

    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    // GTEST_SKIP() leaves the test here, so the checks above count even without the tool.
    if (pdftoppm.isEmpty())
        GTEST_SKIP() << "pdftoppm is not installed";
    // The low resolution of 20 keeps the images small. The tool adds a page number and ".png" to
    // the prefix "page", which the pattern below relies on. QProcess::execute() gives a negative
    // value if the tool cannot start or crashes, so 0 means a real success.
    EXPECT_EQ(QProcess::execute(pdftoppm,
                  {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("20"), pdf,
                      dir.filePath(QStringLiteral("page"))}),
        0);
    EXPECT_FALSE(QDir(dir.path()).entryList({QStringLiteral("page*.png")}).isEmpty());
}

// Without a printer installed, Qt on Linux gives a printer that it calls valid, whose pages go
// to a PDF file of no name, that is nowhere: the pages go to a new PDF file in the temporary
// folder, which stays for the viewer.
TEST(Printout, WithoutAUsablePrinterThePagesGoToATemporaryPdf)
{
    // Declared outside the block because the name must outlive the printer, which is destroyed
    // before the file is examined.
    QString written;
    {
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The case under test needs a PDF printer without a file name; with a name set, the pages
        // would have a place to go.
        ASSERT_TRUE(printer.outputFileName().isEmpty());
        Printout printout;
        ASSERT_TRUE(printout.printGame(&printer, diagramGame()));
        written = printer.outputFileName();
    }
    const QFileInfo file(written);
    EXPECT_EQ(file.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    EXPECT_TRUE(file.fileName().startsWith(QStringLiteral("TQP-"))) << written.toStdString();
    EXPECT_TRUE(file.fileName().endsWith(QStringLiteral(".pdf"))) << written.toStdString();
    EXPECT_TRUE(contents(written).startsWith("%PDF"));
    // The file lies in the shared temporary folder, not in a QTemporaryDir, so nothing else here
    // removes it.
    QFile::remove(written);
}

TEST(Printout, EmptySetPrintsNothing)
{
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("empty.pdf")));
    Printout printout;
    // An empty source must give both signs: the result is false, and no file is left under the
    // name that was set.
    EXPECT_FALSE(printout.printFilter(&printer, MemoryGameSource()));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("empty.pdf"))));
}

TEST(Email, EmlIsMimeWithABase64Attachment)
{
    Email mail;
    // The line break would begin a new header line if it were copied as it is, and the umlaut
    // cannot stand in a plain ASCII header.
    mail.setSubject(QStringLiteral("Sch\u00e4fer - Smith\r\nBcc: evil@example.com"));
    mail.setRecipient(QStringLiteral("\"Ann\" <ann@example.com>"));
    mail.setBody(QStringLiteral("Hello"));
    const QString pgn = QString(100, QLatin1Char('x'));
    mail.addAttachment(QStringLiteral("game.pgn"), pgn);
    // 100 bytes make 34 groups of three, the last one padded, thus 4 * 34 = 136 characters. Lines
    // break after 76, which leaves 60 for the second.
    EXPECT_EQ(mail.attachments().first().toBase64().split(QLatin1Char('\n')).value(0).size(), 76);
    EXPECT_EQ(mail.attachments().first().toBase64().split(QLatin1Char('\n')).value(1).size(), 60);
    const QString eml = mail.emlContent();
    const QStringList lines = eml.split(QLatin1Char('\n'));
    // A header injection cannot add a header line.
    for (const QString &line : lines)
        EXPECT_FALSE(line.startsWith(QStringLiteral("Bcc:"))) << eml.toStdString();
    EXPECT_TRUE(eml.contains(QStringLiteral("Subject: =?UTF-8?B?")));
    EXPECT_TRUE(eml.contains(QStringLiteral("To: \"Ann\" <ann@example.com>\n")));
    // Takes what follows the first boundary=" and cuts it at the closing quote.
    const QString boundary = eml.section(QStringLiteral("boundary=\""), 1).section(QLatin1Char('"'), 0, 0);
    ASSERT_TRUE(boundary.startsWith(QStringLiteral("MIME=")));
    // One delimiter stands before the body, one before the attachment and one at the end. The
    // declaration in the header has no leading dashes, so it is not counted.
    EXPECT_EQ(eml.count(QStringLiteral("--") + boundary), 3);
    EXPECT_TRUE(eml.endsWith(QStringLiteral("--%1--\n").arg(boundary)));

    // A real MIME parser reads it back, where one is at hand.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    QProcess parser;
    parser.start(python, {QStringLiteral("-c"), QStringLiteral(R"(
import email, sys
from email import policy
m = email.message_from_bytes(sys.stdin.buffer.read(), policy=policy.default)
parts = [p for p in m.iter_parts()]
a = parts[1]
print(m['subject'])
print(a.get_filename())
print(a.get_content_type())
sys.stdout.write(a.get_payload(decode=True).decode())
)")});
    parser.write(eml.toUtf8());
    // The script reads its input up to the end of file, so without closing the channel it would
    // wait until the timeout.
    parser.closeWriteChannel();
    ASSERT_TRUE(parser.waitForFinished(20000));
    const QStringList answer = QString::fromUtf8(parser.readAllStandardOutput()).split(QLatin1Char('\n'));
    // The script prints four lines, and at() needs each index to exist. If the script failed, its
    // error output explains why.
    ASSERT_GE(answer.size(), 4) << parser.readAllStandardError().toStdString();
    // The carriage return and the line feed each became a space, hence the two spaces before
    // "Bcc:", which is now plain subject text.
    EXPECT_EQ(answer.at(0), QStringLiteral("Sch\u00e4fer - Smith  Bcc: evil@example.com"));
    EXPECT_EQ(answer.at(1), QStringLiteral("game.pgn"));
    EXPECT_EQ(answer.at(2), QStringLiteral("application/x-chess-pgn"));
    EXPECT_EQ(answer.at(3), pgn);
}

TEST(Email, MailToolGetsAnArgumentListAndFailuresFallBackToTheMessageFile)
{
    Email mail;
    mail.setSubject(QStringLiteral("a \"quoted\" `subject`; rm -rf /"));
    mail.setBody(QStringLiteral("Body"));
    mail.addAttachment(QStringLiteral("../../escape.pgn"), QStringLiteral("1.e4 *"));
    QString program;
    QStringList arguments;
    QString opened;
    mail.setMailTool(QStringLiteral("/usr/bin/xdg-email"));
    // Records the call in place of starting a process, and returns 0 as a program that succeeded
    // would.
    mail.setRunner([&](const QString &p, const QStringList &a) {
        program = p;
        arguments = a;
        return 0;
    });
    mail.setOpener([&](const QString &path) {
        opened = path;
        return true;
    });
    ASSERT_TRUE(mail.send());
    EXPECT_EQ(program, QStringLiteral("/usr/bin/xdg-email"));
    // No recipient is set yet, so the list ends with the attachment: index 2 holds the subject,
    // index 6 the path.
    ASSERT_EQ(arguments.size(), 7);
    EXPECT_EQ(arguments.at(2), QStringLiteral("a \"quoted\" `subject`; rm -rf /"));
    // The directories in the attachment's name are dropped; only its last part names the file
    // written.
    EXPECT_EQ(QFileInfo(arguments.at(6)).fileName(), QStringLiteral("escape.pgn"));
    EXPECT_EQ(contents(arguments.at(6)), QByteArray("1.e4 *"));
    mail.setRecipient(QStringLiteral("Eve <--help@example.com>"));
    // Only the address inside the angle brackets is used, and the "mailto:" before it keeps
    // leading dashes from being read as an option.
    EXPECT_EQ(mail.mailToolArguments().last(), QStringLiteral("mailto:--help@example.com"));
    // Must be checked before the next send(): the opener is not called while the mail tool
    // succeeds.
    EXPECT_TRUE(opened.isEmpty());

    // The mail program refuses: the message file is written and opened instead.
    mail.setRunner([](const QString &, const QStringList &) { return 1; });
    ASSERT_TRUE(mail.send());
    EXPECT_TRUE(opened.endsWith(QStringLiteral("/game.eml")));
    // Mail programs that know this header open the message as a draft to be completed and sent.
    EXPECT_TRUE(contents(opened).contains("X-Unsent: 1"));

    // Nothing opens it either: the failure is reported.
    mail.setMailTool(QString());
    mail.setOpener([](const QString &) { return false; });
    EXPECT_FALSE(mail.send());
    EXPECT_FALSE(mail.errorString().isEmpty());
}

TEST(Email, LaunchedToolsReportTheirStatusOrStayWithTheMailProgram)
{
    const QString shell = QStringLiteral("/bin/sh");
    struct Case {
        const char *what;
        QString program;
        QStringList arguments;
        // Longest time to wait for the tool to end. One still running then counts as a success:
        // "sleep 2" against 200 ms gives 0.
        int waitMs;
        int status;
    };
    // In the last case the shell takes "sh" as $0 and the odd text as $1. The script compares it
    // with a single-quoted literal and checks that it came as one argument, so any splitting or
    // expansion on the way gives a status other than 0.
    const QList<Case> cases {
        // "xdg-open" where nothing opens the file ends at once with its failure.
        {"failing tool", shell, {QStringLiteral("-c"), QStringLiteral("exit 4")}, 10000, 4},
        {"tool that hands over", shell, {QStringLiteral("-c"), QStringLiteral("exit 0")}, 10000, 0},
        {"missing tool", QStringLiteral("/nonexistent/xdg-open"), {}, 10000, 127},
        // A tool waiting for the mail program it started has found one.
        {"tool that stays", shell, {QStringLiteral("-c"), QStringLiteral("sleep 2")}, 200, 0},
        // Arguments reach the tool as they are, never read by a shell.
        {"arguments kept", shell,
            {QStringLiteral("-c"), QStringLiteral("test \"$1\" = 'a \"b\"; $(exit 1) `x`' && test $# = 1"),
                QStringLiteral("sh"), QStringLiteral("a \"b\"; $(exit 1) `x`")},
            10000, 0},
    };
    for (const Case &test : cases)
        EXPECT_EQ(Email::launch(test.program, test.arguments, test.waitMs), test.status) << test.what;
}

TEST(Email, AppleScriptLiteralsCannotBeBroken)
{
    Email mail;
    mail.setSubject(QStringLiteral("a \"b\" \\ c\nd"));
    mail.setRecipient(QStringLiteral("\"Ann Lee\" <ann@example.com>"));
    const QString script = mail.appleScript();
    EXPECT_TRUE(script.startsWith(QStringLiteral("tell application \"Mail\"\n")));
    // Quotes and the backslash gain a backslash, and the line break becomes the two characters \n,
    // so the literal stays on one line.
    EXPECT_TRUE(script.contains(QStringLiteral("\t\tset subject to \"a \\\"b\\\" \\\\ c\\nd\"\n")))
        << script.toStdString();
    EXPECT_TRUE(
        script.contains(QStringLiteral("with properties {name:\"Ann Lee\", address:\"ann@example.com\"}")));
    EXPECT_TRUE(script.endsWith(QStringLiteral("\tend tell\n\tactivate\nend tell\n")));
    // A raw line break let through from the subject would make this ten.
    EXPECT_EQ(script.count(QLatin1Char('\n')), 9);
}
