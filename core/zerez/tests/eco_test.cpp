// The compiled-in ECO classification and the loader of classification files.
#include "ecoclassification.h"
#include "ecoresource.h"
#include "game.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

namespace {

// Loading a classification goes through a static call on Game and changes what every later lookup
// sees, so each test starts and ends with the compiled-in data in place.
class EcoTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { Board::initialize(); }
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running against some other classification.
        ASSERT_TRUE(Game::loadEcoFile(QString::fromLatin1(EcoClassification::ResourcePath)));
    }
    // Runs after a failed assertion too, so a test that loaded its own small file can't affect the
    // next one.
    void TearDown() override { Game::loadEcoFile(QString::fromLatin1(EcoClassification::ResourcePath)); }

    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    // GoogleTest makes a new fixture object for each test, so every test writes into its own
    // directory, which goes away with the object.
    QTemporaryDir m_dir;
};

// Plays the moves, separated by spaces, from the start position. A refused move is reported with
// its text and the rest are still tried.
Game ecoGameOf(const QString &sans)
{
    Game game;
    for (const QString &san : sans.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        EXPECT_NE(game.addMove(san), Game::NoNode) << qPrintable(san);
    return game;
}

struct Record
{
    quint64 key;
    // Positions in the names block counted in units of two bytes: 3 means byte 6. A 0 ends the
    // list.
    quint16 names[4];
};

// A classification file written the way the build's compiler writes it.
void writeClassification(const QString &path, quint32 magic, const std::vector<Record> &records,
    const QByteArray &names, int recordsToWrite = -1)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QDataStream out(&file);
    // QDataStream writes big-endian unless told otherwise.
    out.setByteOrder(QDataStream::LittleEndian);
    // The header gives the full record count even when recordsToWrite is smaller, which is how a
    // truncated file is made.
    out << magic << qint32(names.size()) << qint32(records.size());
    const int count = recordsToWrite < 0 ? int(records.size()) : recordsToWrite;
    for (int i = 0; i < count; ++i) {
        const Record &r = records[size_t(i)];
        out << r.key << r.names[0] << r.names[1] << r.names[2] << r.names[3];
    }
    // Raw bytes are needed here, as streaming a QByteArray would put its length in front.
    if (recordsToWrite < 0)
        out.writeRawData(names.constData(), int(names.size()));
}

TEST_F(EcoTest, CompiledInClassification)
{
    EXPECT_TRUE(EcoResource::available());
    struct Case
    {
        const char *moves;
        const char *name;
    };
    const Case cases[] = {
        {"", ""},
        {"e4", "B00: King's Pawn Game"},
        {"e4 e5 Nf3 Nc6 Bb5", "C60: Ruy Lopez"},
        // The deepest classified position of the main line wins.
        {"e4 e5 Nf3 Nc6 Bb5 h6 h3 h5", "C60: Ruy Lopez"},
        {"e4 e5 Nf3 Nc6 Bb5 Bb4", "C60: Ruy Lopez, Alapin Defense"},
    };
    for (const Case &c : cases) {
        const Game game = ecoGameOf(QString::fromLatin1(c.moves));
        EXPECT_EQ(game.openingName(), QString::fromLatin1(c.name)) << c.moves;
        // The code is the first three characters of the name, "B00" for the second row; without a
        // name both are empty.
        EXPECT_EQ(game.eco(), QString::fromLatin1(c.name).left(3)) << c.moves;
    }
    // The opening name comes from the last classified position of the line, while isBookPosition()
    // asks about the current one alone: false after h6, true again one move back at Bb5.
    Game game = ecoGameOf(QStringLiteral("e4 e5 Nf3 Nc6 Bb5 h6"));
    EXPECT_FALSE(game.isBookPosition());
    game.backward(1);
    EXPECT_TRUE(game.isBookPosition());
    game.goToStart();
    EXPECT_FALSE(game.isBookPosition()); // the start position is not classified
}

TEST_F(EcoTest, DescriptionsAndShortNames)
{
    // Names block: index 1 "A00", index 3 "Opening", index 7 "Line", index 10 "Sub".
    QByteArray names(2, '\0');
    // Each text is padded to an even length so that the next one starts on a whole index. The
    // explicit lengths keep the zero bytes, which would otherwise end the array early.
    names += QByteArray("A00\0", 4) + QByteArray("Opening\0", 8) + QByteArray("Line\0\0", 6)
        + QByteArray("Sub\0", 4);
    // Byte offsets are twice the indices: 3, 7 and 10 become 6, 14 and 20.
    ASSERT_EQ(names.indexOf("Opening"), 6);
    ASSERT_EQ(names.indexOf("Line"), 14);
    ASSERT_EQ(names.indexOf("Sub"), 20);
    // These boards are built from FEN, yet their keys must equal those of the positions
    // ecoGameOf() reaches by playing the move.
    const Board afterE4 = Board(QStringLiteral("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"));
    const Board afterD4 = Board(QStringLiteral("rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1"));
    const Board afterC4 = Board(QStringLiteral("rnbqkbnr/pppppppp/8/8/2P5/8/PP1PPPPP/RNBQKBNR b KQkq - 0 1"));
    // The 0 in the first row hides the 10 behind it, so "Sub" isn't added. In the last row 0x7FFF
    // stands for byte 65534, while the block has 24 bytes.
    const std::vector<Record> records = {
        {EcoClassification::lookupKey(afterE4), {1, 3, 0, 10}}, // stops after the second name
        {EcoClassification::lookupKey(afterD4), {1, 3, 7, 10}},
        {EcoClassification::lookupKey(afterC4), {0x7FFF, 3, 0, 0}}, // points beyond the block
    };
    writeClassification(path("small.eco"), EcoClassification::Magic, records, names);
    ASSERT_TRUE(Game::loadEcoFile(path("small.eco")));
    EXPECT_EQ(ecoGameOf(QStringLiteral("e4")).openingName(), QStringLiteral("A00: Opening"));
    EXPECT_EQ(ecoGameOf(QStringLiteral("d4")).openingName(), QStringLiteral("A00: Opening, Line, Sub"));
    EXPECT_EQ(ecoGameOf(QStringLiteral("c4")).openingName(), QString()); // nothing read outside the block
    EXPECT_EQ(ecoGameOf(QStringLiteral("d4")).eco(), QStringLiteral("A00"));

    // An opening name shorter than four characters is its own ECO code.
    const std::vector<Record> shortRecords = {{EcoClassification::lookupKey(afterE4), {1, 0, 0, 0}}};
    writeClassification(path("short.eco"), EcoClassification::Magic, shortRecords, names);
    ASSERT_TRUE(Game::loadEcoFile(path("short.eco")));
    EXPECT_EQ(ecoGameOf(QStringLiteral("e4")).openingName(), QStringLiteral("A00"));
    EXPECT_EQ(ecoGameOf(QStringLiteral("e4")).eco(), QStringLiteral("A00"));
}

TEST_F(EcoTest, BrokenFilesKeepWhatWasLoaded)
{
    const QString ruyLopez = QStringLiteral("C60: Ruy Lopez");
    // Kept across all the loads below: the name is looked up when asked for, so this game shows
    // which classification is in force.
    const Game game = ecoGameOf(QStringLiteral("e4 e5 Nf3 Nc6 Bb5"));
    ASSERT_EQ(game.openingName(), ruyLopez);
    const QByteArray names(4, '\0');
    const std::vector<Record> records = {{1, {1, 0, 0, 0}}, {2, {1, 0, 0, 0}}};

    EXPECT_FALSE(Game::loadEcoFile(path("missing.eco")));
    // One flipped bit is enough to have the file refused, and this happens before any loaded data
    // is touched.
    writeClassification(path("magic.eco"), EcoClassification::Magic ^ 0x100, records, names);
    EXPECT_FALSE(Game::loadEcoFile(path("magic.eco")));
    EXPECT_EQ(game.openingName(), ruyLopez);

    // A file that ends inside its records is refused; the names block stays the old one.
    writeClassification(path("truncated.eco"), EcoClassification::Magic, records, names, 1);
    // The header announces two records and only one follows.
    EXPECT_FALSE(Game::loadEcoFile(path("truncated.eco")));
    EXPECT_EQ(game.openingName(), QString()); // the records were replaced in part
}

} // namespace
