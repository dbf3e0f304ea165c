// Outside input never crashes the material query parser or the classification
// loader: random query texts and random classification files.
#include "board.h"
#include "ecoclassification.h"
#include "game.h"
#include "gamesignature.h"
#include "materialconstraints.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>

#include <random>
#include <string>

namespace {

// A fixed alphabet of piece letters, digits and query signs keeps the random texts close to real
// queries, so they get past the first character more often than pure noise would.
TEST(SignatureRobustness, RandomMaterialQueries)
{
    Board::initialize();
    const std::string alphabet = "QRBNPMKqrbnpmk0123456789*=+-dlos v:W.";
    // The constant seed makes every run on one standard library produce the same texts, so a
    // failure can be repeated.
    std::mt19937 rng(99);
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(0, 24);
    const Board position(QStringLiteral("r1bqk2r/pp3ppp/2n5/3p4/3P4/2N5/PP3PPP/R1BQKB1R w KQkq - 0 1"));
    int parsed = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        const int n = length(rng);
        for (int k = 0; k < n; ++k)
            text += alphabet[pick(rng)];
        // Half of them with the separator in place, so that both sides get parsed.
        if (i % 2)
            text = text.substr(0, text.size() / 2) + " v " + text.substr(text.size() / 2);
        MaterialConstraints constraints;
        // The result must lie in 0 to 10, and 10 is the value counted as a complete parse.
        const int code = position.setMaterialConstraints(constraints, text.c_str());
        ASSERT_GE(code, 0) << text;
        ASSERT_LE(code, 10) << text;
        if (code == 10)
            ++parsed;
        // The pattern is built and matched even when the code is below 10, so constraints left
        // half filled by a refused query are exercised too.
        GameSignature pattern;
        for (Color orientation : {White, Black, NoColor}) {
            position.enumerateMaterialCombinations(pattern, constraints, orientation);
            const int match = position.materialMatch(pattern, constraints, orientation);
            ASSERT_TRUE(match >= 0 && match <= 2) << text;
        }
    }
    // Without this the test could pass with a parser that refuses everything. 100 of 20000 texts
    // is a low bar that still proves the accepting path was reached.
    EXPECT_GT(parsed, 100);
}

TEST(SignatureRobustness, RandomClassificationFiles)
{
    Board::initialize();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("random.eco"));
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> size(0, 400);
    for (int i = 0; i < 300; ++i) {
        // The header is magic, names size and record count, all little-endian. At i = 0, 15, 30
        // both sizes are 0x7FFFFFFF; at i = 3 only the names size is, at i = 5 only the record
        // count.
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out.setByteOrder(QDataStream::LittleEndian);
            // Sizes from small to absurd; the content is noise.
            const qint32 namesSize = i % 3 == 0 ? 0x7FFFFFFF : qint32(byte(rng) * 3);
            const qint32 records = i % 5 == 0 ? 0x7FFFFFFF : qint32(byte(rng) % 20);
            out << quint32(EcoClassification::Magic) << namesSize << records;
        }
        // At most 400 bytes follow, so a huge declared size always exceeds what the file holds.
        const int extra = size(rng);
        for (int k = 0; k < extra; ++k)
            bytes.append(char(byte(rng)));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        // The result is ignored on purpose: refusing the file and loading it are both acceptable,
        // crashing is not.
        Game::loadEcoFile(path);
        Game game;
        game.addMove(QStringLiteral("e4"));
        game.addMove(QStringLiteral("c5"));
        game.openingName(); // must stay inside the names block, whatever the indexes say
    }
    // The classification is loaded through a static call and outlives each Game, so the built-in
    // one is put back for tests that run later in the same process.
    Game::loadEcoFile(QString::fromLatin1(EcoClassification::ResourcePath));
}

} // namespace
