/*
 * Edits a position on a board and in a few fields, with the editor widget holding the only lasting
 * copy of the board. A change on the advanced tab copies that board, alters one property, puts the
 * copy back through showPosition() and lets onPositionChanged() refill the controls from it. The
 * refill must not set off the handlers of those controls, so it blocks signals, disconnects, or
 * relies on a signal that only the user causes. The editor's status text decides whether OK is
 * enabled, and accept() checks it again.
 */
#include "setupdialog.h"

#include <configurationmapper.h>
#include <setupboardview.h>
#include <setupboardwidget.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Item data of the "-" entry. It lies outside the squares 0 to 63, and setEnPassantSquare() turns
// it into the board's -1.
constexpr int NoEnPassant = 255;

// Ties a check box to its bit in the castling mask and to the squares where king and rook must
// stand for it to be offered. Squares count rank * 8 + file from a1 = 0, so 4 is e1, 7 is h1 and
// 60 (7 * 8 + 4) is e8.
struct CastlingBox
{
    const char *name;
    // Holds the untranslated source text; the constructor passes it to tr(), because the table is
    // built before a translator can be installed.
    const char *text;
    unsigned char right;
    Color color;
    int kingSquare;
    int rookSquare;
};

// In the order of the boxes, one under the other.
const CastlingBox castlingBoxes[4] = {
    {"wkCastleCheck", QT_TRANSLATE_NOOP("SetupDialog", "White O-O"), Board::WhiteKingSide, White, 4, 7},
    {"wqCastleCheck", QT_TRANSLATE_NOOP("SetupDialog", "White O-O-O"), Board::WhiteQueenSide, White, 4, 0},
    {"bkCastleCheck", QT_TRANSLATE_NOOP("SetupDialog", "Black O-O"), Board::BlackKingSide, Black, 60, 63},
    {"bqCastleCheck", QT_TRANSLATE_NOOP("SetupDialog", "Black O-O-O"), Board::BlackQueenSide, Black, 60, 56},
};

void setMargins(QLayout *layout)
{
    layout->setSpacing(6);
    layout->setContentsMargins(11, 11, 11, 11);
}

} // namespace

// Creates the controls first and connects their value signals last, so that setting ranges and
// defaults cannot call handlers while the dialog is half built.
SetupDialog::SetupDialog(QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("SetupDialog"));
    resize(624, 526);
    setWindowTitle(tr("Setup position"));
    auto *layout = new QVBoxLayout(this);
    setMargins(layout);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabWidget"));
    auto *boardTab = new QWidget;
    boardTab->setObjectName(QStringLiteral("boardTab"));
    auto *boardLayout = new QVBoxLayout(boardTab);
    setMargins(boardLayout);
    m_editor = new SetupBoardWidget(boardTab);
    m_editor->setObjectName(QStringLiteral("setupBoardWidget"));
    boardLayout->addWidget(m_editor);
    m_tabs->addTab(boardTab, tr("&Board"));

    auto *advancedTab = new QWidget;
    advancedTab->setObjectName(QStringLiteral("advancedTab"));
    auto *form = new QFormLayout(advancedTab);
    setMargins(form);
    m_moveLabel = new QLabel(tr("Move:"), advancedTab);
    m_moveLabel->setObjectName(QStringLiteral("moveLabel"));
    m_moveSpin = new QSpinBox(advancedTab);
    m_moveSpin->setObjectName(QStringLiteral("moveSpin"));
    m_moveSpin->setRange(1, 999);
    form->addRow(m_moveLabel, m_moveSpin);
    m_halfmoveLabel = new QLabel(tr("Halfmove clock:"), advancedTab);
    m_halfmoveLabel->setObjectName(QStringLiteral("halfmoveLabel"));
    m_halfmoveSpin = new QSpinBox(advancedTab);
    m_halfmoveSpin->setObjectName(QStringLiteral("halfmoveSpin"));
    m_halfmoveSpin->setRange(0, 99);
    m_halfmoveSpin->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    form->addRow(m_halfmoveLabel, m_halfmoveSpin);
    m_epLabel = new QLabel(tr("En passant square:"), advancedTab);
    m_epLabel->setObjectName(QStringLiteral("epLabel"));
    m_epCombo = new QComboBox(advancedTab);
    m_epCombo->setObjectName(QStringLiteral("epCombo"));
    form->addRow(m_epLabel, m_epCombo);
    m_castleGroup = new QGroupBox(tr("Castling rights:"), advancedTab);
    m_castleGroup->setObjectName(QStringLiteral("castleGroup"));
    auto *castleLayout = new QVBoxLayout(m_castleGroup);
    setMargins(castleLayout);
    for (int i = 0; i < 4; ++i) {
        m_castleChecks[i] = new QCheckBox(tr(castlingBoxes[i].text), m_castleGroup);
        m_castleChecks[i]->setObjectName(QString::fromLatin1(castlingBoxes[i].name));
        castleLayout->addWidget(m_castleChecks[i]);
        // Uses clicked, which setChecked() does not emit, so updateCastlingRights() can set the
        // ticks without coming back to setCastlingRights().
        connect(m_castleChecks[i], &QCheckBox::clicked, this, &SetupDialog::setCastlingRights);
    }
    form->addRow(m_castleGroup);
    m_tabs->addTab(advancedTab, tr("&Advanced"));
    layout->addWidget(m_tabs);

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Reset
                                           | QDialogButtonBox::RestoreDefaults,
                                       this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttonBox);
    m_fenLabel = new QLabel(this);
    m_fenLabel->setObjectName(QStringLiteral("fenLabel"));
    m_fenLabel->setMinimumWidth(400);
    m_fenLabel->setFrameShape(QFrame::Panel);
    m_fenLabel->setFrameShadow(QFrame::Sunken);
    m_fenLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_fenLabel);

    // Two standard buttons are borrowed for other jobs: Reset opens the editor's paste menu and
    // RestoreDefaults toggles the side to move. Neither resets anything here.
    m_positionsButton = m_buttonBox->button(QDialogButtonBox::Reset);
    m_positionsButton->setIcon(QIcon());
    m_editor->configurePasteMenu(m_positionsButton);
    m_sideButton = m_buttonBox->button(QDialogButtonBox::RestoreDefaults);
    m_sideButton->setText(tr("White to move"));
    connect(m_sideButton, &QPushButton::clicked, m_editor->boardView(), &SetupBoardView::toggleSideToMove);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &SetupDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &SetupDialog::reject);
    connect(m_editor->boardView(), &BoardView::positionChanged, this, &SetupDialog::onPositionChanged);
    // Keeps the dialog's size between runs.
    new ConfigurationMapper(this);
    connect(m_epCombo, &QComboBox::currentIndexChanged, this, &SetupDialog::setEnPassantSquare);
    connect(m_halfmoveSpin, &QSpinBox::valueChanged, this, &SetupDialog::setHalfmoveClock);
    connect(m_moveSpin, &QSpinBox::valueChanged, this, &SetupDialog::setMoveNumber);
    // The first fill also hides the castling and en passant controls that the initial board has no
    // use for.
    onPositionChanged();
}

// The explicit refresh brings the controls up to date whether or not the editor announces the new
// board; refreshing twice for one board gives the same result.
void SetupDialog::setPosition(const Board &board)
{
    m_editor->setBoard(board);
    onPositionChanged();
}

// Returns a copy, so a handler's changes count only once they are handed back to the editor.
Board SetupDialog::position() const
{
    return m_editor->board();
}

void SetupDialog::setFlipped(bool flipped)
{
    m_editor->boardView()->setFlipped(flipped);
}

// The common last step of the field handlers: it stores the changed copy and shows what the editor
// made of it.
void SetupDialog::showPosition(const Board &board)
{
    m_editor->setBoard(board);
    onPositionChanged();
}

void SetupDialog::onPositionChanged()
{
    const Board board = position();
    {
        // A value outside a box's range is clamped, for example move number 0 to 1. Without the
        // blockers that clamped value would go through the handler into the board merely because
        // the position was shown.
        const QSignalBlocker moveBlocker(m_moveSpin);
        const QSignalBlocker halfmoveBlocker(m_halfmoveSpin);
        m_moveSpin->setValue(board.moveNumber);
        m_halfmoveSpin->setValue(board.halfMoveClock);
    }
    updateCastlingRights();
    updateEnPassantRights();
    setStatusMessage();
    m_sideButton->setText(board.sideToMove() == Black ? tr("Black to move") : tr("White to move"));
}

// Offers a right only while its king and rook stand on their home squares. The tick follows the
// board's bit even for a hidden box, because setCastlingRights() reads hidden boxes too.
void SetupDialog::updateCastlingRights()
{
    const Board board = position();
    // Collected from the computed flags and not from isVisible(), which is false for the boxes
    // while another tab is in front.
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        const CastlingBox &box = castlingBoxes[i];
        const bool shown = board.pieceAt(box.kingSquare) == Pieces::pieceOfColor(King, box.color)
            && board.pieceAt(box.rookSquare) == Pieces::pieceOfColor(Rook, box.color);
        m_castleChecks[i]->setVisible(shown);
        m_castleChecks[i]->setChecked(board.castling & box.right);
        any = any || shown;
    }
    m_castleGroup->setVisible(any);
}

// Builds the whole mask anew from the four boxes, so clearing one box drops its bit and keeps the
// others.
void SetupDialog::setCastlingRights()
{
    unsigned char rights = 0;
    for (int i = 0; i < 4; ++i) {
        if (m_castleChecks[i]->isChecked())
            rights |= castlingBoxes[i].right;
    }
    Board board = position();
    board.setCastlingRights(rights);
    showPosition(board);
}

void SetupDialog::updateEnPassantRights()
{
    // Clearing and refilling the list changes the current index, and the handler would then
    // overwrite the board's en passant square with the "-" entry. Disconnecting first and
    // connecting at the end also leaves exactly one connection however often this runs.
    disconnect(m_epCombo, &QComboBox::currentIndexChanged, this, &SetupDialog::setEnPassantSquare);
    m_epCombo->clear();
    m_epCombo->addItem(QStringLiteral("-"), NoEnPassant);
    const Board board = position();
    // The square lies behind a pawn the other side has just advanced: the third rank (index 2)
    // with Black to move, the sixth (index 5) with White. For Black and file 4 this gives square 2
    // * 8 + 4 = 20, shown as "e3".
    const int rank = board.sideToMove() == Black ? 2 : 5;
    for (int file = 0; file < 8; ++file) {
        const int square = rank * 8 + file;
        if (!board.canBeEnPassantSquare(square))
            continue;
        m_epCombo->addItem(QString(QChar(u'a' + file)) + QChar(u'1' + rank), square);
        // The entry just added is the last one, hence count() - 1. If no candidate matches the
        // board's square, the selection stays on "-".
        if (board.epSquare == square)
            m_epCombo->setCurrentIndex(m_epCombo->count() - 1);
    }
    // The "-" entry is present in any case, so only a second entry means there is something to
    // choose.
    const bool any = m_epCombo->count() > 1;
    m_epCombo->setVisible(any);
    m_epLabel->setVisible(any);
    connect(m_epCombo, &QComboBox::currentIndexChanged, this, &SetupDialog::setEnPassantSquare);
}

void SetupDialog::setEnPassantSquare()
{
    const int square = m_epCombo->currentData().toInt();
    Board board = position();
    board.setEnPassantSquare(square == NoEnPassant ? -1 : square);
    showPosition(board);
}

void SetupDialog::setHalfmoveClock()
{
    Board board = position();
    // Nothing to store when the board already has this value; this also spares a needless refresh.
    // The box's limit of 99 fits the narrow type of the cast below.
    if (m_halfmoveSpin->value() == board.halfMoveClock)
        return;
    board.halfMoveClock = (unsigned char)m_halfmoveSpin->value();
    showPosition(board);
}

void SetupDialog::setMoveNumber()
{
    Board board = position();
    if (m_moveSpin->value() == board.moveNumber)
        return;
    board.moveNumber = (quint16)m_moveSpin->value();
    showPosition(board);
}

void SetupDialog::setStatusMessage()
{
    // An empty status means a legal position; otherwise it is the reason, shown in place of the
    // FEN.
    const QString status = m_editor->status();
    m_buttonBox->button(QDialogButtonBox::Ok)->setEnabled(status.isEmpty());
    if (status.isEmpty()) {
        //: %1 will be replaced by FEN string
        m_fenLabel->setText(tr("FEN: %1").arg(position().toFen()));
    } else {
        //: %1 will be replaced by explanation
        m_fenLabel->setText(tr("Illegal position: %1").arg(status));
    }
}

// Can be called without the OK button, so legality is tested again here and an illegal position
// keeps the dialog open. The number in the box is stored first: a board that came with move number
// 0 leaves with 1, the least the box can show.
void SetupDialog::accept()
{
    Board board = position();
    board.moveNumber = (quint16)m_moveSpin->value();
    m_editor->setBoard(board);
    if (m_editor->status().isEmpty())
        Dialog::accept();
}
