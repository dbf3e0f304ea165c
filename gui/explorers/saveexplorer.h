// The play tab's answer to "keep this game?" when it is closed before the game has ended: a
// check box (partly checked: save unless the game stays short) and the result to save it with.
#pragma once

#include "abstractexplorer.h"

#include <board.h>

class QCheckBox;
class QComboBox;

class SaveExplorer : public AbstractExplorer
{
    Q_OBJECT

public:
    explicit SaveExplorer(ZerezTab *tab);
    ~SaveExplorer() override;

    // A game that is no longer short turns a partly checked box into a checked one.
    void setShortGame(bool isShort);
    // The program's proposal: it does not count as the user's choice.
    void setResult(Result result);
    Result result() const;
    bool isGameSaved() const;

signals:
    // The user chose the result in the panel.
    void resultChosen(Result result);

private:
    void keepGame();

    QCheckBox *m_save;
    QComboBox *m_result;
};
