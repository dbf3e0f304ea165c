// ECO ranges and opening names: the entry format, look-ups in the shipped lists, the lists
// themselves (order, playable lines classified inside their ranges) and name normalisation.
#include "ecoclassification.h"
#include "ecorange.h"
#include "game.h"
#include "openingnames.h"
#include "openingtestsupport.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

TEST(EcoData, ReadsCodesRangesAndNames)
{
    struct Case
    {
        const char *line;
        const char *from, *to, *range, *name, *description;
    };
    // A single code fills both ends, so B01 has equal from and to, and range() prints it once.
    // Without a name the description still has its separating space, as in " (E60-E99)".
    const Case cases[] = {
        {"C42-C43 Petroff Defence", "C42", "C43", "C42-C43", "Petroff Defence", "Petroff Defence (C42-C43)"},
        {"B01 Scandinavian Defence", "B01", "B01", "B01", "Scandinavian Defence",
            "Scandinavian Defence (B01)"},
        {"A02-A03 Bird's Opening", "A02", "A03", "A02-A03", "Bird's Opening", "Bird's Opening (A02-A03)"},
        {"E60-E99", "E60", "E99", "E60-E99", "", " (E60-E99)"}, // no name
        {"", "", "", "", "", ""},
    };
    for (const Case &c : cases) {
        const EcoData entry(QString::fromUtf8(c.line));
        EXPECT_EQ(entry.from(), QString::fromUtf8(c.from)) << c.line;
        EXPECT_EQ(entry.to(), QString::fromUtf8(c.to)) << c.line;
        EXPECT_EQ(entry.range(), QString::fromUtf8(c.range)) << c.line;
        EXPECT_EQ(entry.name(), QString::fromUtf8(c.name)) << c.line;
        EXPECT_EQ(entry.description(), QString::fromUtf8(c.description)) << c.line;
        // Validity depends on the code, not on the name: E60-E99 alone is valid, the empty line is
        // not.
        EXPECT_EQ(entry.isValid(), *c.from != 0) << c.line;
    }
    const EcoData petroff(QStringLiteral("C42-C43 Petroff Defence"));
    EXPECT_TRUE(petroff.contains(QStringLiteral("C42")));
    EXPECT_TRUE(petroff.contains(QStringLiteral("C43")));
    EXPECT_FALSE(petroff.contains(QStringLiteral("C44")));
    EXPECT_TRUE(EcoData(QStringLiteral("C41 Philidor Defence")) < petroff);
    // The Petroff entry starts at C42 but also holds C43, so it does not sort before C43.
    // Overlapping entries like these therefore fail the strict order check on the shipped lists
    // below.
    EXPECT_FALSE(petroff < EcoData(QStringLiteral("C43 x")));
}

TEST(EcoRange, FindsTheEntryThatHoldsACode)
{
    const EcoRange &white = EcoRange::openings(White);
    for (const char *code : {"A25", "A10", "A39"}) {
        const int index = white.indexOf(QString::fromLatin1(code));
        ASSERT_GE(index, 0) << code;
        EXPECT_EQ(white.range(index), QStringLiteral("A10-A39"));
        EXPECT_EQ(white.name(index), QStringLiteral("English 1.c4"));
    }
    EXPECT_EQ(white.indexOf(QStringLiteral("F00")), -1);
    EXPECT_EQ(white.indexOf(QStringLiteral("A00")), 0);
    EXPECT_EQ(white.indexOf(QStringLiteral("E99")), white.size() - 1);

    const EcoRange &black = EcoRange::openings(Black);
    const int b32 = black.indexOf(QStringLiteral("B32"));
    ASSERT_GE(b32, 0);
    EXPECT_EQ(black.range(b32), QStringLiteral("B32"));
    EXPECT_EQ(black.fullName(b32), black.name(b32) + QStringLiteral(" (B32)"));

    // Outside the list: empty texts, and fullName's parentheses around nothing.
    EXPECT_EQ(black.fullName(black.size()), QStringLiteral(" ()"));
    // indexOf() returns -1 for an unknown code, and the accessors must accept that value as well
    // as size().
    EXPECT_EQ(black.fullName(-1), QStringLiteral(" ()"));
    EXPECT_TRUE(black.name(black.size()).isEmpty());
    EXPECT_TRUE(black.description(-1).isEmpty());

    // A list that could not be read is empty and finds nothing.
    EcoRange missing;
    missing.readEco(QStringLiteral(":data/eco/none.txt"));
    missing.readEcoMoves(QStringLiteral("/nonexistent/gamerange.txt"));
    EXPECT_EQ(missing.size(), 0);
    EXPECT_EQ(missing.indexOf(QStringLiteral("B32")), -1);
    EXPECT_TRUE(missing.range(0).isEmpty());
}

TEST(EcoRange, ShippedListsAreSortedWithoutOverlaps)
{
    // One code, or two joined by a hyphen. The fixed width of three characters lets the check
    // below compare from and to as text, so A82 comes before A83.
    static const QRegularExpression codePart(QStringLiteral("^[A-E]\\d\\d(-[A-E]\\d\\d)?$"));
    const struct
    {
        // A reference, because the playable list is recognised by its address below; a copy would
        // not match.
        const EcoRange &list;
        int size;
    } lists[] = {{EcoRange::whiteOpenings(), 43}, {EcoRange::blackOpenings(), 64},
        {EcoRange::playableOpenings(), 128}};
    for (const auto &[list, size] : lists) {
        EXPECT_EQ(list.size(), size);
        for (int i = 0; i < list.size(); ++i) {
            EXPECT_TRUE(codePart.match(list.range(i)).hasMatch()) << list.range(i).toStdString();
            EXPECT_LE(list.at(i).from(), list.at(i).to()) << list.range(i).toStdString();
            EXPECT_FALSE(list.name(i).isEmpty()) << list.range(i).toStdString();
            if (i == 0)
                continue;
            // Only the playable list may hold the same range in two neighbouring entries, and only
            // for B21 and A82-A83. Such a pair skips the order check, since neither entry is less
            // than the other.
            const bool repeated = list.range(i) == list.range(i - 1);
            if (&list == &EcoRange::playableOpenings() && repeated) {
                EXPECT_TRUE(
                    list.range(i) == QLatin1String("B21") || list.range(i) == QLatin1String("A82-A83"))
                    << list.range(i).toStdString();
                continue;
            }
            EXPECT_TRUE(list.at(i - 1) < list.at(i))
                << list.range(i - 1).toStdString() << " / " << list.range(i).toStdString();
        }
    }
    // The repertoire lists cover every code: each finds itself.
    for (const EcoRange *list : {&EcoRange::whiteOpenings(), &EcoRange::blackOpenings()}) {
        for (char volume = 'A'; volume <= 'E'; ++volume) {
            for (int n = 0; n < 100; ++n) {
                // Pads the number to two digits, so volume A and 7 give A07; the loops run through
                // 500 codes for each list.
                const QString code
                    = QStringLiteral("%1%2").arg(QLatin1Char(volume)).arg(n, 2, 10, QLatin1Char('0'));
                EXPECT_GE(list->indexOf(code), 0) << code.toStdString();
            }
        }
    }
}

// Each playable line is legal and the compiled-in classification puts it inside its own range.
TEST(EcoRange, PlayableLinesStayInTheirRanges)
{
    // The classification has to be loaded before the games are built, as game.eco() takes its code
    // from it.
    ASSERT_TRUE(Game::loadEcoFile(QString::fromLatin1(EcoClassification::ResourcePath)));
    const EcoRange &playable = EcoRange::playableOpenings();
    const int oldBenoni = playable.indexOf(QStringLiteral("A44"));
    ASSERT_GE(oldBenoni, 0);
    EXPECT_EQ(playable.name(oldBenoni), QStringLiteral("Old Benoni"));
    EXPECT_EQ(playable.moves(oldBenoni), QStringLiteral("1.d4 c5 2.d5 e5 *"));
    static const QRegularExpression moveNumber(QStringLiteral("^\\d+\\.+"));
    for (int i = 0; i < playable.size(); ++i) {
        const QString moves = playable.moves(i);
        EXPECT_TRUE(moves.endsWith(QLatin1String(" *"))) << moves.toStdString();
        Game game;
        for (QString token : moves.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (token == QLatin1String("*"))
                break;
            token.remove(moveNumber);
            // A move that cannot be played ends the whole test, because the remaining moves would
            // start from the wrong position.
            ASSERT_NE(game.addMove(token), Game::NoNode)
                << playable.range(i).toStdString() << ": " << token.toStdString();
        }
        const EcoData &entry = playable.at(i);
        EXPECT_TRUE(entry.contains(game.eco()))
            << entry.range().toStdString() << " classified " << game.eco().toStdString();
    }
}

TEST(OpeningNames, NormalisesAndFindsNames)
{
    // Names are compared in a normal form: lower case, accents dropped, digits and punctuation
    // removed except the hyphen, white space kept as it is. "Neo-Grünfeld: 3.f3" therefore loses
    // the colon, the dot and both threes and ends in f.
    const struct
    {
        const char *name;
        const char *normal;
    } names[] = {
        {"Réti Opening", "reti opening"},
        {"Bird's Opening", "birds opening"},
        {"Nimzowitsch-Larsen Attack", "nimzowitsch-larsen attack"},
        {"Neo-Grünfeld: 3.f3", "neo-grunfeld f"},
        {"  Two\tWords ", "  two\twords "},
    };
    for (const auto &[name, normal] : names)
        EXPECT_EQ(OpeningNames::normalizeName(QString::fromUtf8(name)), QString::fromUtf8(normal)) << name;

    const OpeningNames openings;
    for (const char *name : {"Petroff Defence", "petroff defence", "PETROFF DEFENCE", "Petroff, Defence"})
        EXPECT_EQ(openings.eco(QString::fromLatin1(name)), QStringLiteral("C42-C43")) << name;
    EXPECT_EQ(openings.eco(QStringLiteral("reti opening")), QStringLiteral("A04-A09"));
    // eco() needs the whole name; the first word alone finds nothing.
    EXPECT_TRUE(openings.eco(QStringLiteral("Petroff")).isEmpty());

    // Matching is by the start of a word: att begins Attack, but lars finds nothing here because
    // the hyphen keeps Nimzowitsch-Larsen a single word.
    EXPECT_TRUE(
        openings.matchingValues(QStringLiteral("att")).contains(QStringLiteral("Nimzowitsch-Larsen Attack")));
    EXPECT_FALSE(openings.matchingValues(QStringLiteral("lars"))
                     .contains(QStringLiteral("Nimzowitsch-Larsen Attack")));
    // The typed text is normalised too, while the result keeps the accent of the listed name.
    EXPECT_EQ(openings.matchingValues(QStringLiteral("Réti")), QStringList {QStringLiteral("Réti Opening")});

    // The empty text lists every name once, in the order of the normal forms.
    const QStringList all = openings.matchingValues(QString());
    // A name may occur in several entries or in both lists; the set counts each normal form once,
    // which gives the expected number of results.
    QSet<QString> normalForms;
    for (const EcoRange *list : {&EcoRange::whiteOpenings(), &EcoRange::blackOpenings()}) {
        for (int i = 0; i < list->size(); ++i)
            normalForms.insert(OpeningNames::normalizeName(list->name(i)));
    }
    EXPECT_EQ(all.size(), normalForms.size());
    // Strictly less, so two neighbours with the same normal form would fail as well as a wrong
    // order.
    for (int i = 1; i < all.size(); ++i)
        EXPECT_LT(OpeningNames::normalizeName(all[i - 1]), OpeningNames::normalizeName(all[i]));
}
