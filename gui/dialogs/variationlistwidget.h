// The lines that continue a game at a branch point, one row each: the main continuation
// first and in bold, then the variations labelled A:, B:, ... by their first move.
#pragma once

#include <fitlistwidget.h>

class Game;

class VariationListWidget : public FitListWidget
{
    Q_OBJECT

public:
    // Item data of a row: the node of the line's first move, and its move text.
    enum Role { NodeRole = Qt::UserRole, MoveTextRole = Qt::UserRole + 1 };
    // The node number that stands for the game's current node.
    static constexpr unsigned short CurrentNode = 0xFFFF;

    explicit VariationListWidget(QWidget *parent = nullptr);

    void setGame(const Game &game, unsigned short node);
    // Labels and fonts from each row's place.
    void updateLabels();
};
