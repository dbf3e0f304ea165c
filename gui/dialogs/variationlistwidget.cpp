/*
 * Turns the continuations of one game node into list rows. setGame stores each row's node and move
 * text as item data, then updateLabels derives the visible text and font from the row's place.
 */
#include "variationlistwidget.h"

#include <configuration.h>
#include <game.h>
#include <moveitemdelegate.h>
#include <services.h>

VariationListWidget::VariationListWidget(QWidget *parent)
    : FitListWidget(parent)
{
    setItemDelegate(new MoveItemDelegate(this));
    QFont gameFont = font();
    const QString family = Services::configuration()->textValue(Configuration::advancedGameFontFamily);
    if (!family.isEmpty())
        gameFont.setFamily(family);
    // An empty family or a size of 0 leaves that part of the widget's own font unchanged.
    const int size = Services::configuration()->intValue(Configuration::advancedGameFontSize);
    if (size != 0)
        gameFont.setPointSize(size);
    setFont(gameFont);
}

void VariationListWidget::setGame(const Game &game, unsigned short node)
{
    if (node == CurrentNode)
        node = game.current();
    QList<unsigned short> lines = game.variations(node);
    lines.prepend(game.nextMove(node));
    clear();
    // The lines all branch from this node, so one board, taken before the moves, serves to write
    // each of them.
    const Board position = game.position(node);
    for (unsigned short first : lines) {
        if (!game.hasMove(first))
            continue;
        auto *item = new QListWidgetItem(this);
        item->setData(NodeRole, first);
        item->setData(MoveTextRole, position.moveToFullSan(game.move(first)) + game.nags(first).toString(NagSet::Plain));
    }
    updateLabels();
    setCurrentRow(0);
    adjustHeight();
}

void VariationListWidget::updateLabels()
{
    QFont bold = font();
    bold.setWeight(QFont::Bold);
    // The label is rebuilt from the stored move text, not from the shown one, so a repeated call
    // adds no second prefix. Row 1 gives character 65, A, and row 26 gives 90, Z.
    for (int row = 0; row < count(); ++row) {
        QListWidgetItem *line = item(row);
        const QString move = line->data(MoveTextRole).toString();
        line->setText(row == 0 ? move : QStringLiteral("%1: %2").arg(QChar(char16_t(64 + row)), move));
        line->setFont(row == 0 ? bold : font());
    }
}
