/*
 * Drives GameModifier, which applies editing commands and entered moves to a Game it reaches
 * through a pointer. A test parses a PGN text, walks to a node, runs a command and compares the
 * returned flag with what became of the game. Table rows get a freshly parsed game, so no row sees
 * the edits of another. Commands that open a dialog do not return until it closes, so the answer
 * has to be queued before execute is called.
 */
#include "shelltestsupport.h"

#include <commentdialog.h>
#include <gamemodifier.h>
#include <reorderdialog.h>

#include <pgnimport.h>

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QListWidget>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

using namespace shelltest;

namespace {

// Returns the game at its start with the modified flag cleared, so that a flag seen later comes
// from the command under test. A parse failure is reported with the text but does not stop the
// caller.
Game parse(const QString &text)
{
    Game game;
    PgnImport import;
    EXPECT_TRUE(import.parseGame(&game, text)) << text.toStdString();
    game.goToStart();
    game.setModified(false);
    return game;
}

// The moves of the main line in SAN, blank separated.
QString mainLine(Game game)
{
    // The parameter is a copy, so walking it leaves the caller's current node alone; tests read
    // the current move after calling this.
    game.goToStart();
    QStringList moves;
    while (!game.atLineEnd()) {
        game.forward();
        moves.append(game.previousMoveToSan());
    }
    return moves.join(QLatin1Char(' '));
}

// The text is read in the current position, so the game must already stand where the move is to be
// played.
Move san(const Game &game, const QString &text)
{
    return game.position().parseMove(text);
}

// Five plies of main line with a two-move variation beside 2. Nf3. In PGN $1 and $2 judge a move
// while $14 assesses the position, and [%clk] stores a clock time inside a comment; the truncation
// rows depend on this mixture.
const QString annotated = QStringLiteral("1. e4 e5 2. Nf3 (2. f4 exf4) 2... Nc6 $1 {good} 3. Bb5 $2 $14 {[%clk 0:10:00] strong} *");

TEST(GameModifier, CommandsAndWhetherTheyReportAChange)
{
    struct Case {
        const char *name;
        int plies; // steps from the start along the main line
        Action action;
        bool change;
        std::function<void(const Game &)> check;
    };
    // RemoveSymbol and RemoveCurrentSymbol differ on a move without symbols: at ply 1 the first
    // still counts as a change, the second does not.
    const Case cases[] = {
        {"symbol at the start", 0, Action(ActionKey::AddSymbol, 1), false, nullptr},
        {"symbol", 1, Action(ActionKey::AddSymbol, 1), true, [](const Game &g) { EXPECT_TRUE(g.nags().contains(Nag(1))); }},
        {"remove symbol without symbols", 1, Action(ActionKey::RemoveSymbol), true, nullptr},
        {"remove current symbol without symbols", 1, Action(ActionKey::RemoveCurrentSymbol), false, nullptr},
        {"remove current symbol", 4, Action(ActionKey::RemoveCurrentSymbol), true, [](const Game &g) { EXPECT_TRUE(g.nags().isEmpty()); }},
        {"toggle diagram", 2, Action(ActionKey::ToggleDiagram), true, nullptr},
        {"remove all comments", 0, Action(ActionKey::RemoveAllComments), true, nullptr},
        {"remove all variations", 0, Action(ActionKey::RemoveAllVariations), true, nullptr},
        {"remove everything", 0, Action(ActionKey::RemoveAllAnnotations), true,
            [](const Game &g) { EXPECT_EQ(g.variationCount(2), 0); EXPECT_TRUE(g.comment(4).isEmpty()); EXPECT_TRUE(g.nags(4).isEmpty()); }},
        {"truncate at the line end", 5, Action(ActionKey::TruncateNextMoves), false, nullptr},
        {"truncate keeps plain comment and other symbols", 4, Action(ActionKey::TruncateNextMoves), true,
            [](const Game &g) {
                // Cutting after 2... Nc6 removes 3. Bb5 but hands its remarks to the new last
                // move. The text "strong" joins "good" without the clock tag and $14 moves over,
                // while $2 disappears with the move it judged. Nc6 keeps its own $1.
                EXPECT_TRUE(g.atLineEnd());
                EXPECT_EQ(g.comment(), QStringLiteral("good strong"));
                EXPECT_TRUE(g.nags().contains(Nag(14)));
                EXPECT_FALSE(g.nags().contains(Nag(2)));
                EXPECT_TRUE(g.nags().contains(Nag(1)));
            }},
        {"truncate last move away from the end", 3, Action(ActionKey::TruncateLastMove), false, nullptr},
        {"truncate last move on the main line", 5, Action(ActionKey::TruncateLastMove), true,
            [](const Game &g) { EXPECT_EQ(mainLine(g), QStringLiteral("e4 e5 Nf3 Nc6")); EXPECT_TRUE(g.comment().endsWith(QStringLiteral("strong"))); }},
        {"promote on the main line", 2, Action(ActionKey::PromoteVariation), false, nullptr},
        {"a command of the tab", 2, Action(ActionKey::InsertBestMove), false, nullptr},
    };
    for (const Case &c : cases) {
        QWidget parent;
        Game game = parse(annotated);
        game.forward(c.plies);
        GameModifier modifier(&game, &parent);
        // The return value, the modifier's flag and the game's flag have to agree for every row.
        EXPECT_EQ(modifier.execute(c.action), c.change) << c.name;
        EXPECT_EQ(modifier.isModified(), c.change) << c.name;
        EXPECT_EQ(game.isModified(), c.change) << c.name;
        // Rows interested only in the flags pass nullptr, and calling an empty std::function would
        // throw.
        if (c.check)
            c.check(game);
    }
}

// The variation 1... c5 is one move long, so cutting its last move leaves nothing of it. The
// branch has to go as well, and the game returns to node 1, the move it branched from.
TEST(GameModifier, TruncatingAOneMoveVariationRemovesIt)
{
    QWidget parent;
    Game game = parse(QStringLiteral("1. e4 e5 (1... c5) 2. Nf3 *"));
    game.forward(1);
    game.enterVariation(game.variations().first());
    GameModifier modifier(&game, &parent);
    EXPECT_TRUE(modifier.execute(Action(ActionKey::TruncateLastMove)));
    EXPECT_EQ(game.variationCount(1), 0);
    EXPECT_EQ(game.current(), 1);
    EXPECT_EQ(mainLine(game), QStringLiteral("e4 e5 Nf3"));
}

// Without a modifier a known move is merely followed and a new one becomes a variation. Shift
// makes the new move the main line and keeps the old one beside it; Control replaces what
// followed.
TEST(GameModifier, MoveEntryWithModifierKeys)
{
    struct Case {
        const char *name;
        int plies;
        const char *move;
        Qt::KeyboardModifiers modifiers;
        bool change;
        const char *mainLine;
        int variations; // at the first move's branch point
    };
    // After 1. e4 the game knows e5 and the variation c5. Shift with d5 gives the main line e4 d5
    // and two variations, e5 and c5; Control drops both and leaves 0. Control with Shift ends like
    // Shift alone, but Alt with Shift enters a plain variation.
    const Case cases[] = {
        {"continuation", 1, "e5", Qt::NoModifier, false, "e4 e5 Nf3", 1},
        {"existing variation", 1, "c5", Qt::NoModifier, false, "e4 e5 Nf3", 1},
        {"new variation", 1, "d5", Qt::NoModifier, true, "e4 e5 Nf3", 2},
        {"line end", 3, "Nc6", Qt::NoModifier, true, "e4 e5 Nf3 Nc6", 0},
        {"shift at the line end", 3, "Nc6", Qt::ShiftModifier, true, "e4 e5 Nf3 Nc6", 0},
        {"shift promotes", 1, "d5", Qt::ShiftModifier, true, "e4 d5", 2},
        {"control overwrites", 1, "d5", Qt::ControlModifier, true, "e4 d5", 0},
        {"control at the line end", 3, "Nc6", Qt::ControlModifier, true, "e4 e5 Nf3 Nc6", 0},
        {"control and shift", 1, "d5", Qt::ControlModifier | Qt::ShiftModifier, true, "e4 d5", 2},
        {"alt counts as a modifier", 1, "d5", Qt::AltModifier | Qt::ShiftModifier, true, "e4 e5 Nf3", 2},
    };
    for (const Case &c : cases) {
        QWidget parent;
        Game game = parse(QStringLiteral("1. e4 e5 (1... c5) 2. Nf3 *"));
        game.forward(c.plies);
        // Taken before the entry, because addMove steps on to the move while the variations are
        // counted where it branches off.
        const unsigned short branch = game.current();
        GameModifier modifier(&game, &parent);
        EXPECT_EQ(modifier.addMove(san(game, QString::fromLatin1(c.move)), c.modifiers), c.change) << c.name;
        EXPECT_EQ(game.previousMoveToSan(), QString::fromLatin1(c.move)) << c.name;
        EXPECT_EQ(mainLine(game), QString::fromLatin1(c.mainLine)) << c.name;
        EXPECT_EQ(game.variationCount(branch), c.plies == 1 ? c.variations : 0) << c.name;
    }
}

// After 1. Nf3 d5 2. d4, inserting Nf6 reaches the position that the variation 1... Nf6 2. d4 d5
// has already reached. Its remaining moves c4 e6 are taken over as the continuation, and the
// variation at node 1 disappears.
TEST(GameModifier, InsertedMoveTakesOverATransposedVariation)
{
    QWidget parent;
    Game game = parse(QStringLiteral("1. Nf3 d5 (1... Nf6 2. d4 d5 3. c4 e6) 2. d4 *"));
    game.forward(3);
    GameModifier modifier(&game, &parent);
    EXPECT_TRUE(modifier.insertMove(san(game, QStringLiteral("Nf6"))));
    EXPECT_EQ(mainLine(game), QStringLiteral("Nf3 d5 d4 Nf6 c4 e6"));
    EXPECT_EQ(game.previousMoveToSan(), QStringLiteral("Nf6"));
    EXPECT_EQ(game.variationCount(1), 0);
}

TEST(GameModifier, MergingFromTheClipboard)
{
    struct Case {
        QString clipboard;
        bool change;
        QString message;
    };
    // The second row is a readable game from another starting position. The third shares 1. e4 e5
    // and then differs, so 2. Nc3 becomes a variation at node 2 beside 2. Nf3.
    const Case cases[] = {
        {QStringLiteral("no game here"), false, QStringLiteral("There is no PGN game in clipboard.")},
        {QStringLiteral("[FEN \"8/8/8/8/8/8/k7/K7 w - - 0 1\"]\n[SetUp \"1\"]\n\n1. Kb1 *"), false,
            QStringLiteral("Merged game should have the same starting position.")},
        {QStringLiteral("1. e4 e5 2. Nc3 *"), true, QStringLiteral("Game from clipboard appended to current")},
    };
    for (const Case &c : cases) {
        QWidget parent;
        Game game = parse(QStringLiteral("1. e4 e5 2. Nf3 *"));
        game.forward(1);
        QApplication::clipboard()->setText(c.clipboard);
        GameModifier modifier(&game, &parent);
        QSignalSpy notes(&modifier, &GameModifier::notify);
        EXPECT_EQ(modifier.execute(Action(ActionKey::MergeGame)), c.change) << c.message.toStdString();
        // A refused merge reports exactly once too, and in neither case does the current node
        // move.
        ASSERT_EQ(notes.size(), 1);
        EXPECT_EQ(notes.first().first().toString(), c.message);
        EXPECT_EQ(game.current(), 1);
        EXPECT_EQ(game.variationCount(2), c.change ? 1 : 0);
    }
}

} // namespace

namespace {

// Answers the next modal dialog: the comment dialog gets the text (none: cancelled), the
// reorder dialog moves its second row up (the rows are the moves at the branch).
void answerNextDialog(const std::optional<QString> &text)
{
    // The zero timer fires in the next event loop to run, which is the one inside the dialog the
    // coming command opens. The text is captured by value because this function has returned by
    // then.
    QTimer::singleShot(0, [text] {
        QWidget *modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        if (auto *reorder = qobject_cast<ReorderDialog *>(modal)) {
            reorder->findChild<QListWidget *>()->setCurrentRow(1);
            // The row is chosen first because moveUp works on the current one; accept then closes
            // the dialog and lets the waiting command return.
            reorder->moveUp();
            reorder->accept();
            return;
        }
        auto *dialog = qobject_cast<CommentDialog *>(modal);
        ASSERT_NE(dialog, nullptr);
        if (!text) {
            dialog->reject();
            return;
        }
        dialog->setText(*text);
        dialog->accept();
    });
}

} // namespace

TEST(GameModifier, CommentDialogsEditTheTextAroundTheCurrentMove)
{
    QWidget parent;
    // 1.e4 e5 2.Nf3 (2.f4 exf4) 2...Nc6: node 1 e4, 2 e5, 3 Nf3, 5 f4 (first of its variation).
    Game game = parse(annotated);
    // The modifier works on this same game, so the goToNode calls below decide which node the next
    // command edits.
    GameModifier modifier(&game, &parent);

    // At the start "Edit comment" edits the text before the first move.
    answerNextDialog(QStringLiteral("Open game"));
    EXPECT_TRUE(modifier.execute(Action(ActionKey::EditComment)));
    EXPECT_EQ(game.precomment(0), QStringLiteral("Open game"));

    // In the middle of a line the preceding comment is the one after the previous move.
    game.goToNode(3);
    answerNextDialog(QStringLiteral("solid"));
    EXPECT_TRUE(modifier.execute(Action(ActionKey::EditPrecomment)));
    EXPECT_EQ(game.comment(2), QStringLiteral("solid"));

    // The first move of a variation keeps its own preceding text.
    const unsigned short f4 = game.variations(2).value(0);
    game.goToNode(f4);
    answerNextDialog(QStringLiteral("the gambit"));
    EXPECT_TRUE(modifier.execute(Action(ActionKey::EditPrecomment)));
    EXPECT_EQ(game.precomment(f4), QStringLiteral("the gambit"));

    // Cancelled, or accepted unchanged: no change.
    game.goToNode(3);
    answerNextDialog(std::nullopt);
    EXPECT_FALSE(modifier.execute(Action(ActionKey::EditComment)));
    answerNextDialog(game.comment(3));
    EXPECT_FALSE(modifier.execute(Action(ActionKey::EditComment)));
    // Braces delimit a PGN comment and cannot nest, so they are stored as parentheses.
    answerNextDialog(QStringLiteral("{the} knight"));
    EXPECT_TRUE(modifier.execute(Action(ActionKey::EditComment)));
    EXPECT_EQ(game.comment(3), QStringLiteral("(the) knight"));
}

TEST(GameModifier, ReorderingVariationsRunsOnlyOffTheMainLine)
{
    QWidget parent;
    Game game = parse(QStringLiteral("1. e4 e5 (1... c5) (1... e6) 2. Nf3 *"));
    GameModifier modifier(&game, &parent);
    game.goToNode(1);
    // No answer is queued for this call, so a dialog opening here would leave the test waiting.
    EXPECT_FALSE(modifier.execute(Action(ActionKey::ReorderVariations))) << "main line: nothing";

    const QList<unsigned short> before = game.variations(1);
    game.goToNode(before.at(0));
    // The reorder dialog has no use for a text, so none is given.
    answerNextDialog(std::nullopt);
    EXPECT_TRUE(modifier.execute(Action(ActionKey::ReorderVariations)));
    EXPECT_NE(game.variations(1), before) << "the dialog's move reached the game";
    EXPECT_TRUE(game.isModified());
}
