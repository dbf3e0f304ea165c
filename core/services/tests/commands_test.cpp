/*
 * Checks the two text scramblers and the command tables built on them. Command texts are written
 * by the encoder from scramblertables.h and read back by Encryption::decrypt, so both sides must
 * change together; the URL scrambler is tested in both directions with a numeric key. The last
 * test compares the built tables entry by entry with the word lists in the resources folder, which
 * it needs to find at run time.
 */
#include "commands.h"
#include "encryption.h"
#include "scramblertables.h"
#include "test_paths.h"
#include "wordlist.h"

#include <QRandomGenerator>
#include <QSet>

#include <gtest/gtest.h>

namespace {

QString decrypted(const std::string &plain)
{
    return Encryption::decrypt(QString::fromStdString(scrambler::encodeCommand(plain)));
}

} // namespace

// A repeated character would stand for two digit values and could not be read back without doubt.
TEST(Encryption, TablesHoldSixtyFourDistinctCharacters)
{
    for (const char *table : {scrambler::kAlphabet, scrambler::kUrlDigits}) {
        const QString text = QString::fromLatin1(table);
        EXPECT_EQ(text.size(), 64);
        EXPECT_EQ(QSet<QChar>(text.begin(), text.end()).size(), 64);
    }
}

TEST(Encryption, DecryptReadsWhatTheEncoderWrote)
{
    // Lengths 0 to 3 cover each way a group of three bytes can be filled; the last text has
    // characters of two and three bytes in UTF-8.
    for (const std::string plain : {"", "a", "ab", "abc", "start of ", "info string Error ", "%1/sid/%2%3",
             "caf\xc3\xa9 \xe2\x82\xac"})
        EXPECT_EQ(decrypted(plain), QString::fromStdString(plain)) << plain;

    // A character outside the alphabet ends deciphering; at the start nothing comes out.
    const QString scrambled = QString::fromStdString(scrambler::encodeCommand("abcdef"));
    EXPECT_EQ(Encryption::decrypt(QStringLiteral("!") + scrambled), QString());
    // Four scrambled characters carry three bytes, so a stop after the fourth leaves "abc".
    EXPECT_EQ(Encryption::decrypt(scrambled.left(4) + QStringLiteral("!") + scrambled.mid(4)), QStringLiteral("abc"));
    // The output stops at 512 bytes and at a zero byte.
    EXPECT_EQ(decrypted(std::string(600, 'x')), QString(512, QLatin1Char('x')));
    // The explicit length of 5 carries the zero byte and "cd" into the string; the literal alone
    // would already end after "ab".
    EXPECT_EQ(decrypted(std::string("ab\0cd", 5)), QStringLiteral("ab"));
}

TEST(Encryption, UrlScramblerLengthsAndRoundTrips)
{
    // For a text that is not empty the digits number 7n/6, rounded down, plus one: 6 characters
    // give 42/6 = 7 and one more, so 8; 13 give 91/6 = 15 and one more, so 16. An empty text gives
    // none.
    const QList<std::pair<int, int>> lengths {{0, 0}, {1, 2}, {5, 6}, {6, 8}, {7, 9}, {12, 15}, {13, 16}};
    for (const auto &[characters, digits] : lengths)
        EXPECT_EQ(Encryption::encryptUrl(42, QString(characters, QLatin1Char('k'))).size(), digits) << characters;

    // The fixed seed repeats the same 500 texts on every run, so a failure can be reproduced.
    QRandomGenerator random(26142);
    for (int round = 0; round < 500; ++round) {
        const quint64 key = random.generate64();
        QString text;
        const int length = random.bounded(20);
        // The upper bound is exclusive: the codes run from 1 to 127, which fit in the 7 bits that
        // are kept.
        for (int i = 0; i < length; ++i)
            text += QChar(char16_t(random.bounded(1, 128)));
        const QString digits = Encryption::encryptUrl(key, text);
        for (QChar c : digits)
            EXPECT_TRUE(QString::fromLatin1(scrambler::kUrlDigits).contains(c));
        EXPECT_EQ(Encryption::decryptUrl(key, digits), text) << key;
    }

    // Another folded key reads something else; codes keep their low 7 bits, above 255 count as 0.
    const QString abc = Encryption::encryptUrl(7, QStringLiteral("abc"));
    EXPECT_NE(Encryption::decryptUrl(6, abc), QStringLiteral("abc"));
    // The code of the accented letter is 233, and 233 - 128 = 105 is the code of "i". The next
    // character lies above 255 and so equals code 0.
    EXPECT_EQ(Encryption::encryptUrl(7, QStringLiteral("\u00e9")), Encryption::encryptUrl(7, QStringLiteral("i")));
    EXPECT_EQ(Encryption::encryptUrl(7, QStringLiteral("\u20ac")), Encryption::encryptUrl(7, QString(QChar(0))));
    // A character outside the digit set ends the text.
    EXPECT_EQ(Encryption::decryptUrl(7, abc.left(3) + QStringLiteral("%") + abc.mid(3)), QStringLiteral("ab"));
}

TEST(Commands, EntriesReadPlainInBothModes)
{
    Commands table(2);
    const QString scrambled = QString::fromStdString(scrambler::encodeCommand("abort %1"));
    table.setCommand(0, scrambled, Commands::DecryptOnStore);
    table.setCommand(1, scrambled, Commands::DecryptOnAccess);
    // Each entry is read twice, because with DecryptOnAccess a second read must not decipher text
    // that is already plain.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(table[i], QStringLiteral("abort %1"));
        EXPECT_EQ(table[i], QStringLiteral("abort %1"));
    }
}

// The built tables hold exactly the shared word lists, keywords of the helper expanded.
TEST(Commands, TablesAreTheSharedWordLists)
{
    const std::string folder = testpaths::sourceDir() + "/resources/helper/";
    struct Case
    {
        const char *file;
        std::string prefix;
        void (Commands::*build)();
        int count;
    };
    // Each case pairs a word file and its name prefix with the method that builds the matching
    // table.
    for (const Case &c : {Case {"helperwords.txt", "client.", &Commands::helperCommands, 18},
             Case {"serverwords.txt", "server.", &Commands::serverCommands, Commands::ServerCommandCount}}) {
        std::vector<helper::WordEntry> words;
        std::string error;
        ASSERT_TRUE(helper::ReadWordList(folder + c.file, words, error)) << error;
        Commands table;
        (table.*c.build)();
        // ASSERT ends the test on a wrong size, so the loop below does not index past the table.
        ASSERT_EQ(table.size(), c.count);
        for (int i = 0; i < c.count; ++i) {
            // Numbers have two digits in the lists: entry 4 is "client.04", entry 12 is
            // "client.12".
            const std::string name = c.prefix + (i < 10 ? "0" : "") + std::to_string(i);
            std::string text;
            ASSERT_TRUE(helper::ExpandKeywords(words, helper::WordOf(words, name), text, error)) << error;
            EXPECT_FALSE(text.empty()) << name;
            EXPECT_EQ(table[i], QString::fromStdString(text)) << name;
        }
    }
    // These sizes stand in the test itself, so a change of length made in both the word list and
    // the table still shows up.
    Commands helper;
    helper.helperCommands();
    EXPECT_EQ(helper[0].size(), 9);
    EXPECT_EQ(helper[4].size(), 18);
}
