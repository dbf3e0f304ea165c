#include "promotiondialog.h"

#include <piecethemecache.h>

#include <QHBoxLayout>
#include <QKeySequence>
#include <QToolButton>

namespace {

constexpr PieceType Choices[4] = {Queen, Rook, Bishop, Knight};
constexpr int PieceSide = 64;

PromotionDialog::Answer &answer()
{
    static PromotionDialog::Answer function;
    return function;
}

} // namespace

PromotionDialog::PromotionDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Promotion"));
    auto *layout = new QHBoxLayout(this);
    static const char *const names[4] = {QT_TR_NOOP("Queen"), QT_TR_NOOP("Rook"), QT_TR_NOOP("Bishop"),
        QT_TR_NOOP("Knight")};
    static const char *const keys[4] = {"Q", "R", "B", "N"};
    for (int i = 0; i < 4; ++i) {
        auto *button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(names[i]).toLower());
        button->setToolTip(tr(names[i]));
        button->setIconSize(QSize(PieceSide, PieceSide));
        button->setAutoRaise(true);
        button->setShortcut(QKeySequence(QString::fromLatin1(keys[i])));
        const PieceType type = Choices[i];
        connect(button, &QToolButton::clicked, this, [this, type] {
            m_chosen = type;
            accept();
        });
        layout->addWidget(button);
        m_buttons[i] = button;
    }
}

void PromotionDialog::setAnswer(Answer function)
{
    answer() = std::move(function);
}

PieceType PromotionDialog::selectPiece(Color color)
{
    if (answer())
        return answer()(color);
    PieceThemeCache pieces;
    for (int i = 0; i < 4; ++i)
        m_buttons[i]->setIcon(pieces.pixmap(Pieces::pieceOfColor(Choices[i], color), PieceSide, devicePixelRatioF()));
    m_chosen = NoPieceType;
    return exec() == QDialog::Accepted ? m_chosen : NoPieceType;
}
