/*
 * Encodes names and comments by hand as UTF-8, Latin-1 or Windows-1251, puts them into small PGN
 * games and checks that the reader finds the right characters again. gameText() builds the bytes,
 * read() runs them through PgnImport, and expectNames() compares the game and then repeats the
 * check on its written form. The tests go from a single game to a file in one encoding and on to
 * files that mix several.
 */
#include "formatpgn.h"
#include "pgnimport.h"
#include "printers.h"

#include <QHash>
#include <gtest/gtest.h>

// Names as real collections hold them, in each code page they fit, through the PGN reader:
// every character kept, Western names never read as Cyrillic, and UTF-8 texts read as
// UTF-8 wherever they stand in a file.

namespace {

enum class Encoding { Utf8, Latin1, Windows1251 };

// The letters from U+0410 to U+044F lie in one unbroken run in both sets, so an offset is enough:
// 'П', U+041F, becomes 0xC0 + 0x0F = 0xCF. Letters outside that run come from the table, and a
// character in neither becomes '?', which would make a comparison fail.
QByteArray windows1251(const QString &text)
{
    static const QHash<char16_t, char> extra
        = {{u'Ё', '\xA8'}, {u'ё', '\xB8'}, {u'І', '\xB2'}, {u'і', '\xB3'}, {u'Ї', '\xAF'}, {u'ї', '\xBF'},
            {u'Є', '\xAA'}, {u'є', '\xBA'}, {u'Ґ', '\xA5'}, {u'ґ', '\xB4'}};
    QByteArray bytes;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80)
            bytes += char(u);
        else if (u >= 0x410 && u <= 0x44F)
            bytes += char(0xC0 + (u - 0x410));
        else
            bytes += extra.value(u, '?');
    }
    return bytes;
}

// A one-byte encoding cannot hold every text, so the caller must pair each set of names with a
// code page that fits it.
QByteArray encode(const QString &text, Encoding encoding)
{
    switch (encoding) {
    case Encoding::Latin1:
        return text.toLatin1();
    case Encoding::Windows1251:
        return windows1251(text);
    default:
        return text.toUtf8();
    }
}

struct Pairing
{
    QString white;
    QString black;
    QString comment;
};

// Each character here must exist in Latin-1, as toLatin1() would replace it otherwise. The last
// entry begins its comment with a symbol, 0xBD for ½, rather than a letter.
const Pairing latin1Names[] = {
    {QStringLiteral("Bacrot, Étienne"), QStringLiteral("Lautier, Joël"), QStringLiteral("Très bien joué")},
    {QStringLiteral("Hübner, Robert"), QStringLiteral("Weiß, Jürgen"),
        QStringLiteral("Schwächt die Königsseite")},
    {QStringLiteral("Bech Hansen, Søren"), QStringLiteral("Nordström, Åsa"), QStringLiteral("Ærlig talt")},
    {QStringLiteral("Þórhallsson, Þröstur"), QStringLiteral("Grétarsson, Hjörvar Steinn"),
        QStringLiteral("Guðmundur")},
    {QStringLiteral("Navára, David"), QStringLiteral("Blatný, Pavel"), QStringLiteral("Výborný tah")},
    {QStringLiteral("Polgár, Zsófia"), QStringLiteral("Lékó, Péter"), QStringLiteral("Almási")},
    {QStringLiteral("Kràmnìk, Vlãdimir"), QStringLiteral("Brüssel"), QStringLiteral("½-½ à 23 coups")},
};

// Each letter must be ASCII, in the main Cyrillic run or in the table of windows1251(). The second
// entry is there for the Ukrainian letters of that table, and the last one mixes a Cyrillic piece
// letter with a Latin square.
const Pairing cyrillicNames[] = {
    {QStringLiteral("Крамник, Владимир"), QStringLiteral("Свидлер, Пётр"), QStringLiteral("Хороший ход")},
    {QStringLiteral("Іванчук, Василь"), QStringLiteral("Пономарьов, Руслан"),
        QStringLiteral("Їжак і єнот ґанок")},
    {QStringLiteral("Топалов, Веселин"), QStringLiteral("Стефанова, Антоанета"), QStringLiteral("Чепаринов")},
    {QStringLiteral("Ёлкин, Алёна"), QStringLiteral("Каспаров, Гарри"),
        QStringLiteral("Сильнее было 23. Фd1")},
};

QByteArray gameText(const Pairing &names, Encoding encoding)
{
    return "[Event \"Names\"]\n[White \"" + encode(names.white, encoding) + "\"]\n[Black \""
        + encode(names.black, encoding) + "\"]\n[Result \"*\"]\n\n1. e4 {" + encode(names.comment, encoding)
        + "} e5 *\n\n";
}

QList<Game> read(const QByteArray &bytes)
{
    PgnImport importer;
    importer.setVerbose(false);
    importer.setData(bytes);
    QList<Game> games;
    while (importer.hasNext())
        games << importer.next();
    return games;
}

// Calls itself once for the written game, with writeBack false, which ends the recursion after one
// round trip.
void expectNames(const Game &game, const Pairing &names, const std::string &what, bool writeBack = true)
{
    EXPECT_EQ(game.tag(TagWhite), names.white) << what;
    EXPECT_EQ(game.tag(TagBlack), names.black) << what;
    // The comment follows 1. e4 in the text, so it belongs to node 1, the first move.
    EXPECT_EQ(game.comment(1), names.comment) << what;
    EXPECT_EQ(game.plyCount(), 2) << what;
    if (writeBack) {
        // Written as UTF-8, the names read back alike.
        FormatPgn writer;
        const QList<Game> again = read(writer.saveGame(game).toUtf8());
        ASSERT_EQ(again.size(), 1) << what;
        expectNames(again.first(), names, what + " written", false);
    }
}

} // namespace

TEST(PgnCharsets, EachNameAloneInItsCodePage)
{
    // Both sets of names appear in their one-byte code page and in UTF-8, so the same characters
    // are expected from different bytes.
    const struct
    {
        const Pairing *names;
        int count;
        Encoding encoding;
        const char *what;
    } sets[] = {
        {latin1Names, int(std::size(latin1Names)), Encoding::Latin1, "latin-1"},
        {latin1Names, int(std::size(latin1Names)), Encoding::Utf8, "utf-8"},
        {cyrillicNames, int(std::size(cyrillicNames)), Encoding::Windows1251, "windows-1251"},
        {cyrillicNames, int(std::size(cyrillicNames)), Encoding::Utf8, "utf-8"},
    };
    for (const auto &set : sets) {
        QByteArray whole;
        for (int i = 0; i < set.count; ++i) {
            const std::string what = std::string(set.what) + " " + set.names[i].white.toStdString();
            // A file of this game alone: the code page is judged on its words only.
            const QList<Game> alone = read(gameText(set.names[i], set.encoding));
            ASSERT_EQ(alone.size(), 1) << what;
            expectNames(alone.first(), set.names[i], what);
            whole += gameText(set.names[i], set.encoding);
        }
        // The same games joined: now each is read with the others around it, and their number and
        // order must hold as well.
        const QList<Game> games = read(whole);
        ASSERT_EQ(games.size(), set.count) << set.what;
        for (int i = 0; i < set.count; ++i)
            expectNames(games.at(i), set.names[i], std::string("whole file ") + set.what);
    }
}

// Files joined from several sources: a UTF-8 game after a one-byte game stays UTF-8, and a
// byte 0x80 to 0xBF that no lead byte announces is kept as its one-byte character.
TEST(PgnCharsets, MixedFileDecidesPerText)
{
    // French and Cyrillic letters in one game fit neither one-byte code page, so reading these
    // bytes as anything but UTF-8 gives wrong names.
    const Pairing utf8Game
        = {QStringLiteral("Café, René"), QStringLiteral("Иванов, Пётр"), QStringLiteral("Gut")};
    // The UTF-8 game stands between two Latin-1 games, so a choice made once for the whole file
    // would spoil at least one of them.
    const QByteArray western = gameText(latin1Names[1], Encoding::Latin1) + gameText(utf8Game, Encoding::Utf8)
        + gameText(latin1Names[3], Encoding::Latin1);
    QList<Game> games = read(western);
    ASSERT_EQ(games.size(), 3);
    expectNames(games.at(0), latin1Names[1], "latin-1 before");
    expectNames(games.at(1), utf8Game, "utf-8 between");
    expectNames(games.at(2), latin1Names[3], "latin-1 after");

    // The other order: UTF-8 at the start must not settle how the Windows-1251 game after it is
    // read.
    const QByteArray cyrillic
        = gameText(utf8Game, Encoding::Utf8) + gameText(cyrillicNames[0], Encoding::Windows1251);
    games = read(cyrillic);
    ASSERT_EQ(games.size(), 2);
    expectNames(games.at(0), utf8Game, "utf-8 first");
    expectNames(games.at(1), cyrillicNames[0], "windows-1251 after");

    // A stray continuation byte, and Windows-1252 punctuation in place of control codes.
    games = read("[White \"Br\x81ssel\"]\n[Black \"\x93Quoted\x94 \x80 5\"]\n1. e4 *\n");
    ASSERT_EQ(games.size(), 1);
    // Windows-1252 assigns no character to 0x81, so it stays U+0081, whereas 0x93, 0x94 and 0x80
    // become the curly quotes and the euro sign.
    EXPECT_EQ(games.first().tag(TagWhite), QStringLiteral("Br\u0081ssel"));
    EXPECT_EQ(games.first().tag(TagBlack), QStringLiteral("\u201CQuoted\u201D \u20AC 5"));
}
