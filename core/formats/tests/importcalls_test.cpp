#include "epdimport.h"
#include "pgnimport.h"
#include "printers.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs a pattern of calls: "h" asks hasNext() (written T or F), "n" takes next() (written
// as the game's Event tag, or White for an EPD line's id, "-" for an empty game).
QString runCalls(AbstractImport &importer, const char *pattern)
{
    QStringList out;
    for (const char *c = pattern; *c; ++c) {
        if (*c == 'h') {
            out << (importer.hasNext() ? QStringLiteral("T") : QStringLiteral("F"));
        } else {
            const Game game = importer.next();
            const QString name = game.tag(TagEvent).isEmpty() ? game.tag(TagWhite) : game.tag(TagEvent);
            out << (name.isEmpty() ? QStringLiteral("-") : name);
        }
    }
    return out.join(QLatin1Char(' '));
}

struct CallCase
{
    const char *pattern;
    const char *expected;
};

// A second question before next() reads nothing; next() alone walks the games too.
const CallCase callCases[] = {
    {"hnhnhnh", "T a T b T c F"},
    {"hhnhhnhhnhh", "T T a T T b T T c F F"},
    {"nnnn", "a b c -"},
    {"hnnhhn", "T a b T T c"},
    {"hhhhnnh", "T T T T a b T"},
};

} // namespace

TEST(ImportCalls, HasNextIsIdempotentForEveryImporter)
{
    QTemporaryDir dir;
    const QString pgnPath = dir.filePath(QStringLiteral("three.pgn"));
    const QString epdPath = dir.filePath(QStringLiteral("three.epd"));
    {
        QFile pgn(pgnPath);
        ASSERT_TRUE(pgn.open(QIODevice::WriteOnly));
        pgn.write("[Event \"a\"]\n1. e4 *\n\n[Event \"b\"]\n1. d4 *\n\n[Event \"c\"]\n1. c4 *\n");
        QFile epd(epdPath);
        ASSERT_TRUE(epd.open(QIODevice::WriteOnly));
        epd.write("4k3/8/8/8/8/8/8/4K3 w - - id \"a\";\n"
                  "4k3/8/8/8/8/8/8/3K4 w - - id \"b\";\n"
                  "4k3/8/8/8/8/8/8/2K5 w - - id \"c\";\n");
    }
    for (const CallCase &c : callCases) {
        PgnImport pgn;
        pgn.setVerbose(false);
        ASSERT_TRUE(static_cast<bool>(pgn.open(pgnPath, QString())));
        EXPECT_EQ(runCalls(pgn, c.pattern), QString::fromLatin1(c.expected)) << "pgn " << c.pattern;

        EpdImport epd;
        ASSERT_TRUE(static_cast<bool>(epd.open(epdPath, QString())));
        EXPECT_EQ(runCalls(epd, c.pattern), QString::fromLatin1(c.expected)) << "epd " << c.pattern;
    }
}
