/*
 * Lets the user set up a board and turns it into the text of a search query. toggleOptions is the
 * hub: it runs at construction, on a mode change and on positionChanged, and adapts hint, marking,
 * check boxes and bishop list to the mode and the pieces. The getters read the widgets when
 * called, so search() reflects their state at that moment. The board view holds one set of marked
 * squares, which optionalPieces and fuzzyPawns divide by piece type. On acceptance board and marks
 * go to the configuration, from where setCopyPosition restores them.
 */
#include "positionsearchdialog.h"

#include <configuration.h>
#include <configurationmapper.h>
#include <materialstring.h>
#include <notification.h>
#include <searchquery.h>
#include <services.h>
#include <setupboardview.h>
#include <setupboardwidget.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Indexed by SearchQuery::BishopModifier; put in the list untranslated.
const char *const bishopTexts[] = {"Any color", "As in current position", "Opposite color", "Same color"};

// The bishop choice of the run, kept while the list is too short to show it; -1 until the
// first need, when it starts from the stored one.
int g_rememberedBishops = -1;

// Gives 0 for no bishop and also for two or more, so the sum over both sides counts the sides with
// a single bishop, from 0 to 2.
int exactlyOneBishop(const Board &board, Color color)
{
    return board.pieceCount(color == White ? WhiteBishop : BlackBishop) == 1 ? 1 : 0;
}

QList<quint8> squareList(const QVariant &value)
{
    return value.value<QList<quint8>>();
}

} // namespace

PositionSearchDialog::PositionSearchDialog(QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("PositionSearchDialog"));
    resize(620, 527);
    setWindowTitle(tr("Find position"));

    auto *layout = new QVBoxLayout(this);
    m_editor = new SetupBoardWidget(this);
    m_editor->setObjectName(QStringLiteral("setupBoardWidget"));
    layout->addWidget(m_editor, 1);
    m_hintLabel = new QLabel(this);
    m_hintLabel->setObjectName(QStringLiteral("hintLabel"));
    QFont hintFont = m_hintLabel->font();
    // pointSizeF is -1 for a font set in pixels, so such a font is scaled by its pixel size
    // instead: 20 pixels become 17, and qMax keeps the result at 1 or more.
    if (hintFont.pointSizeF() > 0)
        hintFont.setPointSizeF(hintFont.pointSizeF() * 0.85);
    else // a font set in pixels
        hintFont.setPixelSize(qMax(1, qRound(hintFont.pixelSize() * 0.85)));
    m_hintLabel->setFont(hintFont);
    m_hintLabel->setWordWrap(true);
    layout->addWidget(m_hintLabel);

    auto *modeRow = new QHBoxLayout;
    auto *modeLabel = new QLabel(tr("Find:"), this);
    m_modeCombo = new QComboBox(this);
    m_modeCombo->setObjectName(QStringLiteral("modeCombo"));
    // The order is fixed: the index serves directly as the search mode and picks the entry of
    // kinds in search().
    m_modeCombo->addItems({tr("Position"), tr("Material"), tr("Pawn structure"), tr("Pawn structure and material")});
    modeLabel->setBuddy(m_modeCombo);
    m_bishopLabel = new QLabel(tr("Bishops:"), this);
    m_bishopLabel->setObjectName(QStringLiteral("bishopLabel"));
    m_bishopCombo = new QComboBox(this);
    m_bishopCombo->setObjectName(QStringLiteral("bishopCombo"));
    m_bishopLabel->setBuddy(m_bishopCombo);
    modeRow->addWidget(modeLabel);
    modeRow->addWidget(m_modeCombo);
    modeRow->addSpacing(12);
    modeRow->addWidget(m_bishopLabel);
    modeRow->addWidget(m_bishopCombo);
    modeRow->addStretch();
    layout->addLayout(modeRow);

    auto *filterRow = new QHBoxLayout;
    auto *filterLabel = new QLabel(tr("Search games:"), this);
    m_filterCombo = new QComboBox(this);
    m_filterCombo->setObjectName(QStringLiteral("filterCombo"));
    // The index selects the prefix in search(): none, AND or OR. This choice is not bound to the
    // configuration below, so a new dialog starts at "All".
    m_filterCombo->addItems({tr("All"), tr("In current filter"), tr("Not in filter")});
    filterLabel->setBuddy(m_filterCombo);
    m_variationCheck = new QCheckBox(tr("Search variations"), this);
    m_variationCheck->setObjectName(QStringLiteral("variationCheck"));
    m_ignoreCheck = new QCheckBox(tr("Ignore colors"), this);
    m_ignoreCheck->setObjectName(QStringLiteral("ignoreCheck"));
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(m_filterCombo);
    filterRow->addSpacing(12);
    filterRow->addWidget(m_variationCheck);
    filterRow->addWidget(m_ignoreCheck);
    filterRow->addStretch();
    layout->addLayout(filterRow);

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Reset
            | QDialogButtonBox::RestoreDefaults,
        Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttonBox);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &PositionSearchDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &PositionSearchDialog::reject);

    setTabOrder(m_modeCombo, m_bishopCombo);
    setTabOrder(m_bishopCombo, m_filterCombo);
    setTabOrder(m_filterCombo, m_variationCheck);
    setTabOrder(m_variationCheck, m_ignoreCheck);

    m_editor->boardView()->setMarkingEnabled(true);
    // The mapper writes the bound keys on acceptance before saveSettings runs.
    auto *mapper = new ConfigurationMapper(this);
    mapper->add(m_modeCombo, Configuration::positionSearchMode);
    mapper->add(m_bishopCombo, Configuration::positionSearchBishops);
    mapper->add(m_ignoreCheck, Configuration::positionSearchIgnoreColors);
    mapper->add(m_variationCheck, Configuration::positionSearchVariations);

    m_editor->configurePasteMenu(m_buttonBox->button(QDialogButtonBox::Reset));
    // The standard RestoreDefaults button serves as the switch for the side to move; toggleOptions
    // rewrites its caption from the board whenever it runs.
    m_sideButton = m_buttonBox->button(QDialogButtonBox::RestoreDefaults);
    m_sideButton->setText(tr("White to move"));
    connect(m_sideButton, &QPushButton::clicked, m_editor->boardView(), &SetupBoardView::toggleSideToMove);

    connect(m_modeCombo, &QComboBox::currentIndexChanged, this, &PositionSearchDialog::toggleOptions);
    connect(m_editor->boardView(), &BoardView::positionChanged, this, &PositionSearchDialog::toggleOptions);
    connect(this, &QDialog::accepted, this, &PositionSearchDialog::saveSettings);
    toggleOptions();
}

Board PositionSearchDialog::position() const
{
    return m_editor->board();
}

void PositionSearchDialog::setCopyPosition(const Board &position)
{
    m_editor->setResetPosition(position);
    AbstractConfiguration *settings = Services::configuration();
    Board last;
    const QString fen = settings->textValue(Configuration::positionSearchFen);
    // A stored position that is absent or does not parse gives way to the given one. The stored
    // marks are skipped with it, since they refer to the pieces of that stored position.
    if (fen.isEmpty() || !last.fromFen(fen)) {
        m_editor->setBoard(position);
        return;
    }
    m_editor->setBoard(last);
    // saveSettings puts each marked square into just one of the two lists, so joining them gives
    // back the marks without duplicates.
    m_editor->boardView()->setMarkedSquares(squareList(settings->value(Configuration::positionSearchOptionalPieces))
        + squareList(settings->value(Configuration::positionSearchFuzzyPawns)));
    // The list holds only the entries called for so far, possibly none, so a stored choice beyond
    // its end cannot be selected here.
    const int bishops = settings->intValue(Configuration::positionSearchBishops);
    if (bishops >= 0 && bishops < m_bishopCombo->count())
        m_bishopCombo->setCurrentIndex(bishops);
    m_editor->boardView()->update();
}

void PositionSearchDialog::setFlipped(bool flipped)
{
    m_editor->boardView()->setFlipped(flipped);
}

void PositionSearchDialog::setGameCount(int count)
{
    // A count equal to the limit already rules variations out. The box is hidden at once, but
    // after a smaller count it comes back only when toggleOptions next runs.
    m_variationsAllowed = count < variationsLimit;
    if (!m_variationsAllowed)
        m_variationCheck->hide();
}

int PositionSearchDialog::searchMode() const
{
    return m_modeCombo->currentIndex();
}

void PositionSearchDialog::toggleOptions()
{
    const int mode = searchMode();
    // The box keeps its check mark while disabled; search() does not read it in position mode.
    m_ignoreCheck->setEnabled(mode != PositionMode);
    m_variationCheck->setVisible(mode == PositionMode && m_variationsAllowed);
    m_editor->boardView()->setMarkingEnabled(mode != PositionMode);
    adjustBishopOptions();
    switch (mode) {
    case PositionMode:
        m_hintLabel->setText(tr("Drag pieces, click a square, or hover a square and press a piece key (%1 or space).")
                                 .arg(QStringLiteral("KQRBNPkqrbnp")));
        break;
    case MaterialMode:
        m_hintLabel->setText(tr("Shift+click to mark a piece optional."));
        break;
    case PawnMode:
        m_hintLabel->setText(tr("Shift+click to mark a pawn position fuzzy."));
        break;
    default:
        m_hintLabel->setText(tr("Shift+click to mark a piece optional or a pawn position fuzzy."));
        break;
    }
    m_sideButton->setText(position().sideToMove() == Black ? tr("Black to move") : tr("White to move"));
}

void PositionSearchDialog::adjustBishopOptions()
{
    // Entries and selected index stay untouched; hiding the list is enough to make bishops()
    // return 0.
    if (!isMaterialSearch()) {
        m_bishopLabel->hide();
        m_bishopCombo->hide();
        return;
    }
    const Board board = position();
    const int single = exactlyOneBishop(board, White) + exactlyOneBishop(board, Black);
    // Without a single bishop only "Any color" remains, which is no choice, so the list is hidden.
    // One such side adds "As in current position", and two allow all four entries. White with one
    // bishop and Black with two gives single = 1 and therefore 2 entries.
    const int wanted = single == 0 ? 1 : single == 1 ? 2 : 4;
    if (g_rememberedBishops < 0)
        g_rememberedBishops = Services::configuration()->intValue(Configuration::positionSearchBishops);
    const int count = m_bishopCombo->count();
    if (count > wanted) {
        // Saved before the entries go, because removing the selected one changes the index. With
        // choice 3 and a drop from 4 entries to 1, 3 is remembered; growth to 2 cannot show it
        // yet, and further growth to 4 selects it again.
        g_rememberedBishops = m_bishopCombo->currentIndex();
        // Entries leave from the end only, so the index of each remaining one still equals its
        // BishopModifier value.
        while (m_bishopCombo->count() > wanted)
            m_bishopCombo->removeItem(m_bishopCombo->count() - 1);
    } else if (count < wanted) {
        for (int i = count; i < wanted; ++i)
            m_bishopCombo->addItem(QString::fromLatin1(bishopTexts[i]));
        // Restores the choice only if its entry was just added. A remembered index below count was
        // selectable before, so the present selection stands.
        if (g_rememberedBishops >= count && g_rememberedBishops < wanted)
            m_bishopCombo->setCurrentIndex(g_rememberedBishops);
    }
    m_bishopLabel->setVisible(wanted > 1);
    m_bishopCombo->setVisible(wanted > 1);
}

int PositionSearchDialog::bishops() const
{
    // isVisibleTo ignores whether the dialog itself is on screen, so the choice can still be read
    // after the dialog has closed. A hidden list counts as 0, "Any color".
    return m_bishopCombo->isVisibleTo(this) ? m_bishopCombo->currentIndex() : 0;
}

QList<quint8> PositionSearchDialog::optionalPieces() const
{
    const Board board = position();
    QList<quint8> squares;
    for (const unsigned char square : m_editor->boardView()->markedSquares()) {
        // In a pawn search marked pawns are fuzzy and belong to fuzzyPawns; in a search for
        // material alone a marked pawn is an optional piece like the others.
        if (!isPawnSearch() || board.pieceTypeAt(square) != Pawn)
            squares.append(square);
    }
    return squares;
}

QList<quint8> PositionSearchDialog::fuzzyPawns() const
{
    QList<quint8> squares;
    if (!isPawnSearch())
        return squares;
    const Board board = position();
    for (const unsigned char square : m_editor->boardView()->markedSquares()) {
        if (board.pieceTypeAt(square) == Pawn)
            squares.append(square);
    }
    return squares;
}

QString PositionSearchDialog::material() const
{
    return MaterialString(position(), optionalPieces(), SearchQuery::BishopModifier(bishops())).text();
}

QString PositionSearchDialog::search() const
{
    static const char *const prefixes[] = {"", "AND ", "OR "};
    // qBound keeps the array access in range even for the index -1 of a combo box without a
    // selection.
    QString text = QString::fromLatin1(prefixes[qBound(0, m_filterCombo->currentIndex(), 2)]);
    const int mode = searchMode();
    if (mode == PositionMode) {
        // A hidden box may still be checked, for instance when the game count rules variations
        // out, so its visibility counts too.
        const bool variations = m_variationCheck->isChecked() && m_variationCheck->isVisibleTo(this);
        // The opening quote is part of the keyword and the closing one is added on return: with
        // "In current filter" the text is AND position:"...", with the FEN between the quotes.
        text += variations ? QStringLiteral("positionvar:\"") : QStringLiteral("position:\"");
        return text + position().toFen() + QLatin1Char('"');
    }
    // Indexed by mode; entry 0 only fills the place of position mode, which has returned above.
    static const char *const kinds[] = {"", "material:\"", "pawns:\"", "pawnsmaterial:\""};
    text += QLatin1String(kinds[mode]);
    SearchQuery query;
    if (isMaterialSearch()) {
        // Any colour stands written even while the list is hidden; "as in the position" is
        // carried by the material text.
        query.setBishops(SearchQuery::BishopModifier(bishops()));
        query.setMaterial(material());
    }
    if (isPawnSearch()) {
        query.setFen(position().toFen());
        query.setFuzzyPawns(fuzzyPawns());
    }
    query.setIgnoreColor(m_ignoreCheck->isChecked());
    return text + query.toString() + QLatin1Char('"');
}

void PositionSearchDialog::accept()
{
    // Only a position search demands a board without complaints from the editor; the other modes
    // accept it as it is. A non-empty status is shown and the dialog stays open.
    if (searchMode() == PositionMode) {
        const QString status = m_editor->status();
        if (!status.isEmpty()) {
            Notification::message(status, this);
            return;
        }
    }
    Dialog::accept();
}

void PositionSearchDialog::saveSettings()
{
    const QString fen = position().toFen();
    Board check;
    // A board from the other modes has not passed the status check, so its FEN is read back first.
    // If that fails nothing is written, and the earlier position and marks stay together.
    if (!check.fromFen(fen))
        return;
    AbstractConfiguration *settings = Services::configuration();
    settings->setValue(Configuration::positionSearchFen, fen);
    // The split follows the mode at acceptance: outside a pawn search this list is empty and
    // marked pawns are stored among the optional pieces.
    settings->setValue(Configuration::positionSearchFuzzyPawns, QVariant::fromValue(fuzzyPawns()));
    settings->setValue(Configuration::positionSearchOptionalPieces, QVariant::fromValue(optionalPieces()));
}
