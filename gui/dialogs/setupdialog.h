// The dialog in which the user sets up a position for a game: the position editor, the move
// number, half-move clock, en-passant square and castling rights, the side to move, and a line
// with the FEN or the reason why the position is illegal. OK only for a legal position.
#pragma once

#include "dialog.h"

#include <board.h>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;
class SetupBoardWidget;

class SetupDialog : public Dialog
{
    Q_OBJECT

public:
    explicit SetupDialog(QWidget *parent = nullptr);

    void setPosition(const Board &board);
    Board position() const;
    void setFlipped(bool flipped);

    SetupBoardWidget *setupBoardWidget() const { return m_editor; }
    QPushButton *sideToMoveButton() const { return m_sideButton; }
    QPushButton *positionsButton() const { return m_positionsButton; }

public slots:
    void accept() override;
    void onPositionChanged();
    void setCastlingRights();
    void setEnPassantSquare();
    void setHalfmoveClock();
    void setMoveNumber();
    void setStatusMessage();
    void updateCastlingRights();
    void updateEnPassantRights();

private:
    void showPosition(const Board &board);

    QTabWidget *m_tabs;
    SetupBoardWidget *m_editor;
    QLabel *m_moveLabel;
    QSpinBox *m_moveSpin;
    QLabel *m_halfmoveLabel;
    QSpinBox *m_halfmoveSpin;
    QLabel *m_epLabel;
    QComboBox *m_epCombo;
    QGroupBox *m_castleGroup;
    QCheckBox *m_castleChecks[4]; // White O-O, White O-O-O, Black O-O, Black O-O-O
    QDialogButtonBox *m_buttonBox;
    QPushButton *m_sideButton;
    QPushButton *m_positionsButton;
    QLabel *m_fenLabel;
};
