// Sets up a position on a board and writes it as the text of one search query: an exact
// position, a material balance, a pawn structure, or a pawn structure with material, over the
// whole database, the filter or the games outside it. It searches nothing itself; the tab hands
// `search()` to its search routine. What it was given lasts for the run of the program (the
// last searched position with its marks, the mode, the bishop choice and the check boxes).
#pragma once

#include "dialog.h"

#include <board.h>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QPushButton;
class SetupBoardWidget;

class PositionSearchDialog : public Dialog
{
    Q_OBJECT

public:
    enum Mode { PositionMode = 0, MaterialMode = 1, PawnMode = 2, PawnMaterialMode = 3 };
    // Searches over this many games or more leave the variations out.
    static constexpr int variationsLimit = 50000;

    explicit PositionSearchDialog(QWidget *parent = nullptr);

    // The position of "current game"; the dialog opens on the last searched position of the
    // run when there is one, else on this one.
    void setCopyPosition(const Board &position);
    void setFlipped(bool flipped);
    void setGameCount(int count);

    QString search() const;
    int searchMode() const;
    bool isMaterialSearch() const { return searchMode() & 1; }
    bool isPawnSearch() const { return searchMode() & 2; }
    QString material() const;
    // 0 (any colour) while the bishop list is hidden.
    int bishops() const;
    QList<quint8> optionalPieces() const;
    QList<quint8> fuzzyPawns() const;

    SetupBoardWidget *setupBoardWidget() const { return m_editor; }

public slots:
    void accept() override;
    void toggleOptions();
    void saveSettings();

private:
    void adjustBishopOptions();
    Board position() const;

    SetupBoardWidget *m_editor;
    QLabel *m_hintLabel;
    QComboBox *m_modeCombo;
    QLabel *m_bishopLabel;
    QComboBox *m_bishopCombo;
    QComboBox *m_filterCombo;
    QCheckBox *m_variationCheck;
    QCheckBox *m_ignoreCheck;
    QDialogButtonBox *m_buttonBox;
    QPushButton *m_sideButton;
    bool m_variationsAllowed = true;
};
