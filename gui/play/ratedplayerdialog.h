// The users who play rated games against the engines, with rating, games and score. The
// new-game dialog picks a name from it; the main window shows it to remove users. Removals are
// stored only when the dialog is accepted.
#pragma once

#include <dialog.h>
#include <playerrating.h>

class QTableWidget;

class RatedPlayerDialog : public Dialog
{
    Q_OBJECT

public:
    explicit RatedPlayerDialog(QWidget *parent = nullptr);

    QString selectedName() const;
    QTableWidget *table() const { return m_table; }

public slots:
    void restoreSettings();
    void removeUser();
    void accept() override;

private:
    void setPlayerText(int row, int column, const QVariant &value);

    PlayerRatingList m_list;
    QTableWidget *m_table;
};
