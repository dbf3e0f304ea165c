/*
 * Checks a move table from the search request to the painted cell. A table follows the position of
 * its tab's board view, empties itself on a change and starts one delayed search; the tests stand
 * in for the search and answer with setMoves(), setEmptyMessage() or showError(). Clicks go back
 * to the tab as actions, and a best move goes out as a signal. The later tests paint single cells
 * through delegate subclasses, without a view, and compare images or recorded drawing calls. The
 * piece notation is a shared setting, so they set it before a delegate is constructed or
 * configured.
 */
#include "faketab.h"
#include "moveitemdelegate.h"
#include "movetableexplorer.h"
#include "shelltestsupport.h"

#include <configuration.h>
#include <gameboardview.h>
#include <movedatatablemodel.h>
#include <moveformatter.h>
#include <figurinefont.h>
#include <services.h>
#include <tableview.h>

#include <appenvironment.h>

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

using namespace shelltest;

namespace {

const QString startFen = QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");

// A move table whose searches are counted and answered by the test.
class CountingTable : public MoveTableExplorer
{
public:
    CountingTable(ZerezTab *tab, int initialQuality = 0)
        : MoveTableExplorer(tab)
        , quality(initialQuality)
    {
        // Called here because a virtual call made while the base is being constructed would not
        // reach the startSearch() below. By now the members it writes to exist as well.
        updatePosition();
    }
    // Only records the position. No answer follows until the test supplies one, so the table stays
    // in its waiting state as long as a test needs it.
    void startSearch() override
    {
        searches << position().toFen();
        since.start();
    }
    // Zero means that the table proposes no best move.
    int moveQuality() const override { return quality; }

    QStringList searches;
    QElapsedTimer since;
    int quality;
};

// Builds one row per move, in the order given. The game count starts at 100 and halves with each
// row, so for d4 and e4 the rows get 100 and 50, and the first move is also the most played.
MoveDataList rowsOf(const Board &board, const QStringList &moves)
{
    MoveDataList rows;
    int games = 100;
    for (const QString &san : moves) {
        const Move move = board.parseMove(san);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns one.
        EXPECT_TRUE(move.isLegal()) << san.toStdString();
        MoveData row(move);
        // The full text carries the move number, which is why the tests expect "1.e4" in the cell.
        row.setMoveText(board.moveToFullSan(move));
        row.setResult(WhiteWins, games);
        row.setResult(Draw, games / 2);
        row.setPlayability(games);
        games /= 2;
        rows << row;
    }
    return rows;
}

// Paints one cell of a move text, as a view does.
class PaintingDelegate : public MoveItemDelegate
{
public:
    using MoveItemDelegate::MoveItemDelegate;
    QImage paintText(const QString &text, int width = 120) const
    {
        QImage image(width, 20, QImage::Format_ARGB32);
        // A new QImage has undefined pixels; without the fill, comparing two images would be
        // meaningless.
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, width, 20);
        option.font = QFont(QStringLiteral("DejaVu Sans"), 9);
        // The option stores its metrics apart from its font, so changing the font alone would
        // leave them stale.
        option.fontMetrics = QFontMetrics(option.font);
        option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        option.palette.setColor(QPalette::Text, Qt::black);
        drawDisplay(&painter, option, option.rect, text);
        return image;
    }
};

class MoveTableTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The position is set before a test body creates its table, since CountingTable searches
        // the current position from its constructor.
        tab.boardView()->setBoard(Board(startFen));
    }
    // Makes the move on a copy of the board and hands the result to the board view, the way by
    // which the table learns of a new position.
    void play(const QString &san)
    {
        Board board = tab.position();
        board.doMove(board.parseMove(san));
        tab.boardView()->setBoard(board);
    }
    QString cellText(MoveTableExplorer &table, int row = 0, int column = 0)
    {
        return table.model()->index(row, column).data().toString();
    }

    // As a fixture member the tab outlives the tables, which are local to the test bodies and hold
    // a pointer to it.
    FakeTab tab {1};
};

TEST_F(MoveTableTest, QuickChangesGiveOneSearchAfterTheLast)
{
    CountingTable table(&tab);
    ASSERT_EQ(table.searches, QStringList {startFen}) << "a new panel searches at once";
    // Fills the table so that the emptying after the first change can be seen.
    table.setMoves(rowsOf(table.position(), {QStringLiteral("e4"), QStringLiteral("d4")}));
    ASSERT_EQ(table.model()->rowCount(), 2);

    QElapsedTimer lastChange;
    // The changes come 20 ms apart, less than the delay of 50 ms, so each one restarts it. With
    // the first at 0 and the last at about 40 ms, the search is due at about 90. A delay counted
    // from the first change would have run out before the check after the loop, at about 60.
    for (const QString &move : {QStringLiteral("e4"), QStringLiteral("e5"), QStringLiteral("Nf3")}) {
        play(move);
        lastChange.start();
        EXPECT_EQ(table.model()->rowCount(), 0) << "the table waits empty, without a message";
        QTest::qWait(20);
    }
    EXPECT_EQ(table.searches.size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return table.searches.size() == 2; }, 5000));
    // A coarse timer may fire up to 5 % early: 50 ms after the last change, not after the first.
    EXPECT_GE(lastChange.elapsed(), 47) << "the delay runs from the last change";
    EXPECT_EQ(table.searches.last(), tab.position().toFen());
    EXPECT_EQ(table.position().toFen(), tab.position().toFen());
    // Longer than the delay, so a second search still waiting would have started by the check
    // below.
    QTest::qWait(80);
    EXPECT_EQ(table.searches.size(), 2);
}

TEST_F(MoveTableTest, EmptyMessagesAndErrorsSpanTheRow)
{
    CountingTable table(&tab);
    // Without an empty message an empty result changes nothing.
    table.setMoves({});
    EXPECT_EQ(table.model()->rowCount(), 0);

    // The last argument forces the text over what is shown. It is not needed here, as the table
    // holds no moves.
    table.setEmptyMessage(QStringLiteral("[Out of book]"), false);
    EXPECT_EQ(cellText(table), "[Out of book]") << "nothing was shown, so the text shows at once";
    // The message takes all seven columns; a span left behind would hide the other cells of the
    // first move row.
    EXPECT_EQ(table.tableView()->columnSpan(0, 0), 7);
    EXPECT_EQ(table.model()->index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));

    table.setMoves(rowsOf(table.position(), {QStringLiteral("e4")}));
    EXPECT_EQ(table.tableView()->columnSpan(0, 0), 1) << "moves remove the span";
    EXPECT_EQ(cellText(table), "1.e4");

    // A new text waits for the next empty result, unless forced.
    table.setEmptyMessage(QStringLiteral("[Later]"), false);
    EXPECT_EQ(cellText(table), "1.e4");
    table.setMoves({});
    EXPECT_EQ(cellText(table), "[Later]");
    table.setMoves(rowsOf(table.position(), {QStringLiteral("e4")}));
    // Forced, the text replaces the moves at once instead of waiting for an empty result.
    table.setEmptyMessage(QStringLiteral("[Now]"), true);
    EXPECT_EQ(cellText(table), "[Now]");
    table.setMoves(rowsOf(table.position(), {QStringLiteral("e4")}));
    table.setEmptyMessage(QStringLiteral("[Now]"), false);
    EXPECT_EQ(cellText(table), "1.e4") << "the same text again does nothing";

    // An error needs no force: it replaces the moves immediately, and it is told from a message by
    // its red colour.
    table.showError(QStringLiteral("Book failed"));
    EXPECT_EQ(cellText(table), "Book failed");
    EXPECT_EQ(table.model()->index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(table.tableView()->columnSpan(0, 0), 7);
}

TEST_F(MoveTableTest, ClicksPlayMovesButNotMessages)
{
    CountingTable table(&tab);
    table.setEmptyMessage(QStringLiteral("[Nothing]"), true);
    table.rowClicked(table.model()->index(0, 0));
    table.showError(QStringLiteral("failed"));
    table.rowClicked(table.model()->index(0, 0));
    EXPECT_TRUE(tab.handled.isEmpty()) << "message rows play nothing";

    table.setMoves(rowsOf(table.position(), {QStringLiteral("e4"), QStringLiteral("Nf3")}));
    // The click lands in column 3, yet the row alone decides what is played: row 1 is Nf3.
    table.rowClicked(table.model()->index(1, 3));
    ASSERT_EQ(tab.handled.size(), 1);
    EXPECT_EQ(tab.handled.at(0).key(), ActionKey::MoveWasUpdated);
    Move expected = table.position().parseMove(QStringLiteral("Nf3"));
    EXPECT_EQ(Move::fromInt(tab.handled.at(0).value()).toInt(), expected.toInt());
}

TEST_F(MoveTableTest, OnlyAQualityProposesTheBestMove)
{
    CountingTable silent(&tab, 0);
    // A spy records only what is emitted after its creation, so it is attached before the moves
    // arrive.
    QSignalSpy none(&silent, &AbstractExplorer::bestMoveChanged);
    silent.setMoves(rowsOf(silent.position(), {QStringLiteral("e4")}));
    EXPECT_EQ(none.count(), 0);

    CountingTable book(&tab, 100);
    QSignalSpy proposals(&book, &AbstractExplorer::bestMoveChanged);
    book.setMoves(rowsOf(book.position(), {QStringLiteral("d4"), QStringLiteral("e4")}));
    // One proposal for the whole list, not one per row. Its arguments are the move, the quality
    // and the id of the table; the move is d4, the row with 100 games against 50.
    ASSERT_EQ(proposals.count(), 1);
    EXPECT_EQ(proposals.at(0).at(0).value<Move>().toInt(), book.position().parseMove(QStringLiteral("d4")).toInt());
    EXPECT_EQ(proposals.at(0).at(1).toInt(), 100);
    EXPECT_EQ(proposals.at(0).at(2).toInt(), book.explorerId());
}

TEST_F(MoveTableTest, FigurinesReplaceOnlyAPieceLetter)
{
    FigurineFont::load();
    const struct
    {
        const char *text;
        // The position counts from 0: in "22...Raxe8+!?" five characters stand before the R.
        // Castling and pawn moves have no piece letter.
        int piece; // the letter drawn as a figurine, -1 for plain text
    } cases[] = {{"Nbd7", 0}, {"22...Raxe8+!?", 5}, {"e8=Q+", 3}, {"O-O", -1}, {"exd5", -1}, {"e8=Q#", -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromLatin1(c.text);
        // Set to 0 for figurines before the delegate is constructed; the letters, 2, are set later
        // on the same delegate.
        apptest::setSetting(Configuration::advancedPieceFormat, 0);
        PaintingDelegate figurines;
        EXPECT_EQ(figurines.findPiece(text), c.piece);
        const QImage drawn = figurines.paintText(text);
        apptest::setSetting(Configuration::advancedPieceFormat, 2);
        // Makes the existing delegate take over the changed setting, so the two images differ in
        // notation only.
        figurines.configure();
        const QImage letters = figurines.paintText(text);
        // The cell in the figurine notation differs from the letters exactly when a glyph is drawn.
        EXPECT_EQ(drawn != letters, c.piece >= 0);
    }
}

// Records what the figurine path draws where, in which font.
class RecordingDelegate : public PaintingDelegate
{
public:
    using PaintingDelegate::PaintingDelegate;
    struct Drawn
    {
        QRect rect;
        QString text;
        QFont font;
        Qt::Alignment alignment;
        QRect bounds;
    };
    QRect drawText(QPainter *painter, const QRect &rect, Qt::Alignment alignment, const QString &text) const override
    {
        // The real drawing runs first and its result is passed on, so recording does not alter the
        // layout. The bounds are kept because the position of the next piece depends on them.
        const QRect bounds = MoveItemDelegate::drawText(painter, rect, alignment, text);
        drawn.append({rect, text, painter->font(), alignment, bounds});
        return bounds;
    }
    // Mutable because drawText() is const and still has to add to the list.
    mutable QList<Drawn> drawn;
};

// The glyph stands after the text before it, nudged left by its adjustment, in the figurine
// font at its default size, its box rising by as much as that font's line is taller than the
// row's; the text after it follows its advance.
TEST_F(MoveTableTest, TheFigurineSitsBetweenTheTextsAroundIt)
{
    FigurineFont::load();
    apptest::setSetting(Configuration::advancedPieceFormat, 0);
    RecordingDelegate delegate;
    delegate.paintText(QStringLiteral("12.Nbd7"));
    // Three calls: "12." before the piece, the glyph in place of the N, and "bd7" after it.
    ASSERT_EQ(delegate.drawn.size(), 3);
    const QFont rowFont(QStringLiteral("DejaVu Sans"), 9);
    QStyleOptionViewItem option;
    option.font = rowFont;
    const int margin = delegate.itemMargin(option);
    const RecordingDelegate::Drawn &before = delegate.drawn[0], &glyph = delegate.drawn[1], &after = delegate.drawn[2];
    EXPECT_EQ(before.text, QStringLiteral("12."));
    EXPECT_EQ(before.rect, QRect(margin, 0, 120 - 2 * margin, 20));

    const QFont figurine(FigurineMoveFormatter::fontFamily());
    EXPECT_EQ(glyph.font.family(), FigurineMoveFormatter::fontFamily());
    // The expected font is read back from a painter on an image, as the recorded one was, so both
    // have passed through QPainter::setFont().
    QImage image(1, 1, QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.setFont(figurine);
    EXPECT_EQ(glyph.font, painter.font()) << "the figurine font at its default size";
    EXPECT_EQ(glyph.text, QString(QChar(0x00ea)));
    // The glyph begins where the measured text ends, less the adjustment of 2 pixels.
    const int x = margin + before.bounds.width() - 2;
    // Negative when the figurine line is the taller one: heights of 14 and 20 would give -6. Only
    // the top left corner moves; the bottom right one stays that of the cell.
    const int y = QFontMetrics(rowFont).height() - QFontMetrics(figurine).height();
    EXPECT_EQ(glyph.rect.topLeft(), QPoint(x, y));
    EXPECT_EQ(glyph.rect.bottomRight(), before.rect.bottomRight());
    EXPECT_EQ(glyph.alignment, Qt::AlignLeft | Qt::AlignVCenter);

    EXPECT_EQ(after.text, QStringLiteral("bd7"));
    // The row's font has to be back for the rest of the move, or it would be drawn in figurines
    // too.
    EXPECT_EQ(after.font, rowFont);
    EXPECT_EQ(after.rect.topLeft(), QPoint(x + QFontMetrics(figurine).horizontalAdvance(QChar(0x00ea)), 0));
}

TEST_F(MoveTableTest, LettersAreElidedWhenTooWide)
{
    apptest::setSetting(Configuration::advancedPieceFormat, 2);
    PaintingDelegate delegate;
    const QString text = QStringLiteral("22...Raxe8+!? and a long tail of words");
    const QImage drawn = delegate.paintText(text, 60);
    // The same cell holding the elided text by hand.
    const QFont font(QStringLiteral("DejaVu Sans"), 9);
    QStyleOptionViewItem option;
    option.font = font;
    const int margin = delegate.itemMargin(option);
    // The margin is taken off on both sides, so the text has 60 - 2 * margin pixels.
    const QString elided = QFontMetrics(font).elidedText(text, Qt::ElideRight, 60 - 2 * margin);
    // If the text fitted, the comparison would say nothing about eliding.
    ASSERT_NE(elided, text);
    QImage expected(60, 20, QImage::Format_ARGB32);
    expected.fill(Qt::white);
    {
        // The inner block ends the painter before the image is compared.
        QPainter painter(&expected);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(margin, 0, 60 - 2 * margin, 20), Qt::AlignLeft | Qt::AlignVCenter, elided);
    }
    EXPECT_EQ(drawn, expected);
}

} // namespace
