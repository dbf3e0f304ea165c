/*
 * Asks for the promotion piece with four buttons and returns the choice from selectPiece(), which
 * blocks while the dialog is open. A button click or its letter key ends in onPieceSelected(),
 * which stores the piece and closes the dialog. A function given to setAnswer() replaces the
 * dialog for all instances, as it is held in one static variable.
 */
#include "promotiondialog.h"

#include <piecethemecache.h>

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// This array, Keys and the button names in the constructor run in parallel: one index means the
// same piece in all of them.
constexpr PieceType Choices[4] = {Queen, Rook, Bishop, Knight};
constexpr Qt::Key Keys[4] = {Qt::Key_Q, Qt::Key_R, Qt::Key_B, Qt::Key_N};

PromotionDialog::Answer &answer()
{
    static PromotionDialog::Answer function;
    return function;
}

} // namespace

PromotionDialog::PromotionDialog(QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("PromotionDialog"));
    resize(358, 152);
    setWindowTitle(tr("Promote to"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    layout->addLayout(row);
    static const char *const names[4] = {"queenButton", "rookButton", "bishopButton", "knightButton"};
    for (int i = 0; i < 4; ++i) {
        auto *button = new QPushButton(this);
        button->setObjectName(QLatin1String(names[i]));
        button->setMinimumSize(80, 80);
        button->setIconSize(QSize(60, 60));
        // Keeps Enter from choosing a piece by way of the focused button.
        button->setAutoDefault(false);
        const int type = Choices[i];
        connect(button, &QPushButton::clicked, this, [this, type] { onPieceSelected(type); });
        row->addWidget(button);
        m_buttons[i] = button;
    }
    layout->addStretch();
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttonBox);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &PromotionDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &PromotionDialog::reject);
    for (int i = 0; i < 3; ++i)
        setTabOrder(m_buttons[i], m_buttons[i + 1]);
    setTabOrder(m_buttons[3], m_buttonBox);
}

void PromotionDialog::setAnswer(Answer function)
{
    answer() = std::move(function);
}

PieceType PromotionDialog::selectPiece(Color color)
{
    // With an answer set, no window opens and its result is returned as it is.
    if (answer())
        return answer()(color);
    // Cancelling leaves this value, so the caller gets NoPieceType and not the choice of an
    // earlier call.
    m_chosen = NoPieceType;
    showPieces(color);
    exec();
    return PieceType(m_chosen);
}

void PromotionDialog::showPieces(Color color)
{
    PieceThemeCache pieces;
    const int side = m_buttons[0]->iconSize().width();
    for (int i = 0; i < 4; ++i)
        m_buttons[i]->setIcon(pieces.pixmap(Pieces::pieceOfColor(Choices[i], color), side, devicePixelRatioF()));
}

void PromotionDialog::onPieceSelected(int piece)
{
    // Stored before accept(), which ends the exec() that selectPiece() is waiting in.
    m_chosen = piece;
    accept();
}

void PromotionDialog::keyPressEvent(QKeyEvent *event)
{
    // The letter chooses whatever modifier is held with it.
    for (int i = 0; i < 4; ++i) {
        if (event->key() == Keys[i]) {
            m_buttons[i]->click();
            event->accept();
            return;
        }
    }
    Dialog::keyPressEvent(event);
}
