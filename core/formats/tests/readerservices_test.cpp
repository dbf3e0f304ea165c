// The readers and the application services: the ECO setting, the application log and
// the compiled-in opening classification.
#include "iostatus.h"
#include "pgnimport.h"

#include <configuration.h>
#include <log.h>
#include <services.h>

#include <gtest/gtest.h>

namespace {

// Keeps every line with its area, in place of the application log.
class RecordingLog : public AbstractLog
{
public:
    struct Line
    {
        int type;
        LogArea area;
        QString text;
    };

    void clear() override { lines.clear(); }
    QList<QString> messages() override
    {
        QList<QString> texts;
        for (const Line &line : lines)
            texts << line.text;
        return texts;
    }
    bool isEmpty() override { return lines.isEmpty(); }
    void add(AbstractLog::Type type, LogArea area, const QString &text) override
    {
        lines.append({type, area, text});
    }

    QList<Line> lines;
};

// Installs a recording log for one test and the stand-in again afterwards.
class LogHook
{
public:
    LogHook()
        : log(new RecordingLog)
    {
        Services::add(log);
    }
    ~LogHook() { Services::add(new NullLog); }

    RecordingLog *log;
};

Game readOne(PgnImport &importer, const QByteArray &pgn)
{
    importer.setData(pgn);
    EXPECT_TRUE(importer.hasNext());
    return importer.next();
}

} // namespace

TEST(ReaderServices, OverwriteEcoFollowsTheSetting)
{
    Configuration *settings = Services::configuration();
    for (const bool overwrite : {false, true}) {
        settings->setValue(Configuration::advancedOverwriteEco, overwrite);
        const PgnImport importer;
        EXPECT_EQ(importer.overwriteEco(), overwrite);
    }
    settings->resetValue(Configuration::advancedOverwriteEco);
    EXPECT_TRUE(PgnImport().overwriteEco());
}

TEST(ReaderServices, WarningsGoToTheApplicationLog)
{
    const LogHook hook;
    PgnImport importer;
    readOne(importer, "[Event \"x\"]\n1. e4 Ke3 *\n");
    ASSERT_EQ(hook.log->lines.size(), 1);
    EXPECT_EQ(hook.log->lines[0].type, AbstractLog::Warning);
    EXPECT_EQ(hook.log->lines[0].area, LogArea::PGN);
    EXPECT_EQ(hook.log->lines[0].text, QStringLiteral("PGN parse error in game 1 (:2): illegal move 'Ke3'"));

    hook.log->lines.clear();
    IOStatus::error(IOStatus::CannotOpen, QStringLiteral("/nowhere/games.pgn"));
    ASSERT_EQ(hook.log->lines.size(), 1);
    EXPECT_EQ(hook.log->lines[0].area, LogArea::Database);
    EXPECT_TRUE(hook.log->lines[0].text.contains(QStringLiteral("/nowhere/games.pgn")));

    // A quiet importer writes nothing.
    hook.log->lines.clear();
    PgnImport quiet;
    quiet.setVerbose(false);
    readOne(quiet, "[Event \"x\"]\n1. e4 Ke3 *\n");
    EXPECT_TRUE(hook.log->lines.isEmpty());
}

TEST(ReaderServices, TheCompiledInClassificationFillsTheEcoTag)
{
    PgnImport::setEcoClassifier(PgnImport::defaultEcoClassifier());
    PgnImport importer;
    importer.setOverwriteEco(true);

    // The file's tag is replaced by the classification of the moves.
    const Game sicilian = readOne(importer, "[ECO \"A00\"]\n1. e4 c5 2. Nf3 d6 *\n");
    const QString eco = sicilian.tag(TagECO);
    EXPECT_TRUE(eco.startsWith(QLatin1Char('B'))) << eco.toStdString();
    EXPECT_EQ(eco, sicilian.eco());

    // Moves the classification does not know never clear the file's tag.
    const Game unknown
        = readOne(importer, "[ECO \"B00\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n1. e4 Kd7 *\n");
    EXPECT_TRUE(unknown.eco().isEmpty());
    EXPECT_EQ(unknown.tag(TagECO), QStringLiteral("B00"));
    const Game noMoves = readOne(importer, "[ECO \"C42\"]\n*\n");
    EXPECT_EQ(noMoves.tag(TagECO), QStringLiteral("C42"));
}

// The reader classifies the main line while it reads it; variations, deeper in the book or
// not, and a start from a FEN must give what classifying the finished game gives.
TEST(ReaderServices, ClassifyingWhileReadingAgreesWithTheFinishedGame)
{
    PgnImport::setEcoClassifier(PgnImport::defaultEcoClassifier());
    PgnImport importer;
    importer.setOverwriteEco(true);
    const char *const games[] = {
        "1. e4 (1. d4 d5 2. c4 e6 3. Nc3 Nf6 4. Bg5 Be7) 1... e5 *",
        "1. e4 e5 2. Nf3 Nc6 (2... d6 3. d4 exd4 4. Nxd4 Nf6 5. Nc3 Be7) *",
        "1. e4 c5 2. Nf3 d6 3. d4 cxd4 4. Nxd4 Nf6 5. Nc3 a6 (5... g6 6. Be3 Bg7 7. f3 O-O "
        "(7... Nc6 8. Qd2)) 6. h3 $2 {leaves the book} 6... h6 *",
        "{before} 1. d4 $1 Nf6 2. c4 e6 3. Nc3 (3. Nf3 b6 (3... d5)) 3... Bb4 4. Qc2 *",
        "[FEN \"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1\"]\n1... c5 2. Nf3 Nc6 *",
        "1. a3 e5 2. a4 *",
    };
    for (const char *text : games) {
        const Game game = readOne(importer, QByteArray("[ECO \"Z99\"]\n") + text + "\n");
        EXPECT_EQ(game.tag(TagECO), game.eco().isEmpty() ? QStringLiteral("Z99") : game.eco()) << text;
        EXPECT_FALSE(game.eco().isEmpty()) << text;
    }
}
