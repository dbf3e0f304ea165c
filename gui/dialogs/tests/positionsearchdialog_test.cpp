// The position search: the query texts of the four modes over the three game sets, the bishop
// choice, marked squares, the variations limit, refusal of illegal positions, the run's memory
// of the last search, and dbtool finding a fixture game with every text.
#include "positionsearchdialog.h"

#include "databasefixture.h"

#include <appenvironment.h>
#include <configuration.h>
#include <notification.h>
#include <services.h>
#include <setupboardview.h>
#include <setupboardwidget.h>
#include <test_paths.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qstringprinter.h>

namespace {

const QString startFen = QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
// No side has exactly one bishop.
const QString rooksFen = QStringLiteral("q3k2r/pp6/8/8/8/8/PP6/Q2RK2R w - - 0 1");
// After 1.e4 e5 2.Nf3 Nc6 3.Bb5 a6 4.Bxc6 dxc6: one white bishop, two black ones.
const QString exchangeFen = QStringLiteral("r1bqkbnr/1pp2ppp/p1p5/4p3/4P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 5");
// One bishop a side, on squares of different colours.
const QString bishopsFen = QStringLiteral("4kb2/p7/8/8/8/8/P7/2B1K3 w - - 0 1");

template <typename T>
T *searchChild(PositionSearchDialog &dialog, const char *name)
{
    return dialog.findChild<T *>(QString::fromLatin1(name));
}

void setPosition(PositionSearchDialog &dialog, const QString &fen)
{
    dialog.setupBoardWidget()->setBoard(Board(fen));
}

void setMode(PositionSearchDialog &dialog, int mode)
{
    searchChild<QComboBox>(dialog, "modeCombo")->setCurrentIndex(mode);
}

QStringList bishopChoices(PositionSearchDialog &dialog)
{
    QComboBox *combo = searchChild<QComboBox>(dialog, "bishopCombo");
    if (!combo->isVisibleTo(&dialog))
        return {};
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts.append(combo->itemText(i));
    return texts;
}

class PositionSearchDialogTest : public testing::Test
{
protected:
    void SetUp() override { apptest::resetSettings(); }
};

} // namespace

TEST_F(PositionSearchDialogTest, WritesTheQueryOfEachModeAndGameSet)
{
    const QString material = QStringLiteral("Q2R2P v qr2p");
    const QString bodies[] = {
        QStringLiteral("position:\"%1\"").arg(rooksFen),
        QStringLiteral("material:\"bishops=any;material=%1\"").arg(material),
        QStringLiteral("pawns:\"fen=%1\"").arg(rooksFen),
        QStringLiteral("pawnsmaterial:\"bishops=any;fen=%1;material=%2\"").arg(rooksFen, material),
    };
    const QString prefixes[] = {QString(), QStringLiteral("AND "), QStringLiteral("OR ")};
    PositionSearchDialog dialog;
    dialog.setCopyPosition(Board(rooksFen));
    for (int mode = 0; mode < 4; ++mode) {
        setMode(dialog, mode);
        EXPECT_EQ(dialog.isMaterialSearch(), mode == 1 || mode == 3);
        EXPECT_EQ(dialog.isPawnSearch(), mode >= 2);
        EXPECT_TRUE(bishopChoices(dialog).isEmpty()) << mode;
        for (int filter = 0; filter < 3; ++filter) {
            searchChild<QComboBox>(dialog, "filterCombo")->setCurrentIndex(filter);
            EXPECT_EQ(dialog.search(), prefixes[filter] + bodies[mode]);
        }
    }
    // Ignoring colours counts in the material and pawn modes only.
    searchChild<QComboBox>(dialog, "filterCombo")->setCurrentIndex(0);
    searchChild<QCheckBox>(dialog, "ignoreCheck")->setChecked(true);
    setMode(dialog, 2);
    EXPECT_EQ(dialog.search(), QStringLiteral("pawns:\"fen=%1;ignorecolor=true\"").arg(rooksFen));
    setMode(dialog, 0);
    EXPECT_FALSE(searchChild<QCheckBox>(dialog, "ignoreCheck")->isEnabled());
    EXPECT_EQ(dialog.search(), bodies[0]);
}

TEST_F(PositionSearchDialogTest, SearchesVariationsBelowFiftyThousandGames)
{
    const struct
    {
        int games;
        const char *kind;
    } cases[] = {{0, "positionvar"}, {49999, "positionvar"}, {50000, "position"}, {2000000, "position"}};
    for (const auto &c : cases) {
        PositionSearchDialog dialog;
        dialog.setCopyPosition(Board(startFen));
        searchChild<QCheckBox>(dialog, "variationCheck")->setChecked(true);
        dialog.setGameCount(c.games);
        EXPECT_EQ(dialog.search(), QStringLiteral("%1:\"%2\"").arg(QLatin1String(c.kind), startFen)) << c.games;
        // Leaving the position mode and coming back keeps the box as the limit wants it.
        setMode(dialog, 1);
        EXPECT_FALSE(searchChild<QCheckBox>(dialog, "variationCheck")->isVisibleTo(&dialog));
        setMode(dialog, 0);
        EXPECT_EQ(searchChild<QCheckBox>(dialog, "variationCheck")->isVisibleTo(&dialog), c.games < 50000) << c.games;
    }
}

// The bishop row offers what the position's bishops allow and gets back a choice that a
// position without single bishops took away.
TEST_F(PositionSearchDialogTest, OffersBishopConditionsThePositionAllows)
{
    PositionSearchDialog dialog;
    dialog.setCopyPosition(Board(exchangeFen));
    EXPECT_TRUE(bishopChoices(dialog).isEmpty()); // the position mode
    setMode(dialog, 1);
    EXPECT_EQ(bishopChoices(dialog), (QStringList{"Any color", "As in current position"}));
    QComboBox *combo = searchChild<QComboBox>(dialog, "bishopCombo");
    combo->setCurrentIndex(1);
    EXPECT_EQ(dialog.bishops(), 1);
    // "As in current position" is the material text's own: no bishops item.
    EXPECT_EQ(dialog.search(), QStringLiteral("material:\"material=%1\"").arg(dialog.material()));
    EXPECT_EQ(dialog.material(), QStringLiteral("Q2RdB2N8P v q2r2bn8p"));

    setPosition(dialog, bishopsFen);
    ASSERT_EQ(bishopChoices(dialog), (QStringList{"Any color", "As in current position", "Opposite color", "Same color"}));
    combo->setCurrentIndex(3);
    EXPECT_EQ(dialog.search(), QStringLiteral("material:\"bishops=same;material=%1\"").arg(dialog.material()));
    combo->setCurrentIndex(2);
    setPosition(dialog, rooksFen);
    EXPECT_TRUE(bishopChoices(dialog).isEmpty());
    EXPECT_EQ(dialog.bishops(), 0);
    EXPECT_EQ(dialog.search(), QStringLiteral("material:\"bishops=any;material=Q2R2P v qr2p\""));
    setPosition(dialog, bishopsFen);
    EXPECT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->currentIndex(), 2);
    setMode(dialog, 3);
    EXPECT_TRUE(dialog.search().startsWith(QLatin1String("pawnsmaterial:\"bishops=opposite;fen="))) << dialog.search().toStdString();
    setMode(dialog, 2);
    EXPECT_TRUE(bishopChoices(dialog).isEmpty());
}

// Marked pawns are fuzzy in the pawn modes; marked pieces are optional in the material modes.
TEST_F(PositionSearchDialogTest, MarkedSquaresBecomeFuzzyPawnsAndOptionalPieces)
{
    PositionSearchDialog dialog;
    dialog.setCopyPosition(Board(rooksFen));
    setMode(dialog, 2);
    SetupBoardView *board = dialog.setupBoardWidget()->boardView();
    EXPECT_TRUE(board->isMarkingEnabled());
    board->setMarkedSquares({8, 3, 20}); // the pawn a2, the rook d1, the empty e3
    EXPECT_EQ(dialog.fuzzyPawns(), QList<quint8>{8});
    EXPECT_EQ(dialog.optionalPieces(), QList<quint8>{3});
    EXPECT_EQ(dialog.search(), QStringLiteral("pawns:\"fen=%1;fuzzy=a2\"").arg(rooksFen));
    setMode(dialog, 3);
    const QString material = dialog.material();
    EXPECT_NE(material, QStringLiteral("Q2R2P v qr2p")); // the rook d1 is optional
    EXPECT_EQ(dialog.search(),
              QStringLiteral("pawnsmaterial:\"bishops=any;fen=%1;fuzzy=a2;material=%2\"").arg(rooksFen, material));
    setMode(dialog, 1);
    EXPECT_TRUE(dialog.fuzzyPawns().isEmpty());
    QList<quint8> optional = dialog.optionalPieces();
    std::sort(optional.begin(), optional.end());
    EXPECT_EQ(optional, (QList<quint8>{3, 8}));
    setMode(dialog, 0);
    EXPECT_FALSE(board->isMarkingEnabled());
    EXPECT_EQ(searchChild<QLabel>(dialog, "hintLabel")->text(),
              QStringLiteral("Drag pieces, click a square, or hover a square and press a piece key (KQRBNPkqrbnp or space)."));
}

// An illegal position is refused in the position mode with the editor's reason; the material
// modes take it.
TEST_F(PositionSearchDialogTest, RefusesAnIllegalPositionSearch)
{
    PositionSearchDialog dialog;
    dialog.setCopyPosition(Board(startFen));
    dialog.setupBoardWidget()->boardView()->setPieceAt(Empty, 4, NoSquare);
    const QString reason = dialog.setupBoardWidget()->status();
    ASSERT_FALSE(reason.isEmpty());
    dialog.show();
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    auto *notification = dialog.findChild<Notification *>();
    ASSERT_NE(notification, nullptr);
    EXPECT_EQ(notification->label()->text(), reason);
    EXPECT_TRUE(Services::configuration()->textValue(Configuration::positionSearchFen).isEmpty());
    setMode(dialog, 1);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// The second dialog of a run opens on the last searched position with its marks and choices;
// the game set starts at all games again.
TEST_F(PositionSearchDialogTest, TheNextDialogOpensOnTheLastSearch)
{
    {
        PositionSearchDialog first;
        first.setCopyPosition(Board(exchangeFen));
        EXPECT_EQ(first.setupBoardWidget()->board().toFen(), exchangeFen);
        setPosition(first, bishopsFen);
        setMode(first, 3);
        searchChild<QComboBox>(first, "bishopCombo")->setCurrentIndex(3);
        searchChild<QComboBox>(first, "filterCombo")->setCurrentIndex(2);
        searchChild<QCheckBox>(first, "ignoreCheck")->setChecked(true);
        first.setupBoardWidget()->boardView()->setMarkedSquares({8, 2}); // the pawn a2, the bishop c1
        first.accept();
    }
    PositionSearchDialog second;
    second.setCopyPosition(Board(startFen));
    EXPECT_EQ(second.setupBoardWidget()->board().toFen(), bishopsFen);
    EXPECT_EQ(second.searchMode(), 3);
    EXPECT_EQ(second.bishops(), 3);
    EXPECT_EQ(second.fuzzyPawns(), QList<quint8>{8});
    EXPECT_EQ(second.optionalPieces(), QList<quint8>{2});
    EXPECT_TRUE(searchChild<QCheckBox>(second, "ignoreCheck")->isChecked());
    EXPECT_EQ(searchChild<QComboBox>(second, "filterCombo")->currentIndex(), 0);
    // "Current game" of the ready positions still gives the game's position.
    second.setupBoardWidget()->reset();
    EXPECT_EQ(second.setupBoardWidget()->board().toFen(), startFen);
}

TEST_F(PositionSearchDialogTest, TheSideToMoveButtonTogglesAndNamesTheSide)
{
    PositionSearchDialog dialog;
    dialog.setCopyPosition(Board(startFen));
    QPushButton *side = searchChild<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::RestoreDefaults);
    EXPECT_EQ(side->text(), QStringLiteral("White to move"));
    side->click();
    EXPECT_EQ(side->text(), QStringLiteral("Black to move"));
    EXPECT_EQ(dialog.setupBoardWidget()->board().sideToMove(), Black);
    EXPECT_EQ(searchChild<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Reset)->text(),
              QStringLiteral("Select position"));
}

// dbtool's quick search reads every text the dialog writes and finds the game that holds the
// position, and only it over all games.
TEST_F(PositionSearchDialogTest, DbtoolFindsTheGameOfEveryQuery)
{
    QTemporaryDir folder;
    const QString path = dbtest::makeDatabaseFromPgn(folder, QStringLiteral("search.tqp"),
        QStringLiteral("[White \"A\"]\n[Black \"B\"]\n[Result \"1-0\"]\n\n1. d4 d5 2. c4 e6 1-0\n\n"
                       "[White \"C\"]\n[Black \"D\"]\n[Result \"0-1\"]\n\n"
                       "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Bxc6 dxc6 5. O-O Bd6 6. Re1 Ne7 0-1\n\n"));
    PositionSearchDialog dialog;
    dialog.setCopyPosition(Board(exchangeFen));
    for (int mode = 0; mode < 4; ++mode) {
        setMode(dialog, mode);
        for (int filter = 0; filter < 3; filter += 2) {
            searchChild<QComboBox>(dialog, "filterCombo")->setCurrentIndex(filter);
            const QString text = dialog.search();
            QProcess dbtool;
            dbtool.start(QString::fromStdString(testpaths::binDir()) + QStringLiteral("/dbtool"),
                         {QStringLiteral("--cache"), folder.filePath(QStringLiteral("cache")), QStringLiteral("search"), path, text});
            ASSERT_TRUE(dbtool.waitForFinished(60000));
            const QString output = QString::fromUtf8(dbtool.readAllStandardOutput());
            EXPECT_EQ(dbtool.exitCode(), 0) << text.toStdString() << dbtool.readAllStandardError().toStdString();
            // Over all games only the second game (material settles two quiet plies after the
            // capture); "OR" adds to the whole set.
            EXPECT_TRUE(output.contains(filter == 0 ? QLatin1String("games found: 1\n") : QLatin1String("games found: 2\n")))
                << text.toStdString() << "\n" << output.toStdString();
            EXPECT_TRUE(output.contains(QRegularExpression(QStringLiteral("remembered move\\): (.*, )?2 ")))) << text.toStdString() << "\n" << output.toStdString();
        }
    }
}
