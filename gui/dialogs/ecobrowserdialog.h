// Picks an ECO code or code range by opening name: the named openings of the compiled-in list,
// filtered by a search text and sorted by name, with the position of the current opening's
// defining moves on a board and its code under it.
#pragma once

#include "dialog.h"

class BoardView;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListView;
class QModelIndex;
class QSortFilterProxyModel;
class QStandardItemModel;

class EcoBrowserDialog : public Dialog
{
    Q_OBJECT

public:
    // Item data roles of the opening rows.
    enum Role { FenRole = Qt::UserRole + 1, EcoRole = Qt::UserRole + 2 };

    explicit EcoBrowserDialog(QWidget *parent = nullptr);

    // Makes the first listed row whose code is exactly `eco` current; nothing changes without one.
    void setEco(const QString &eco);
    // The code or range of the current row; empty when no row is current.
    QString eco() const;

    // The compiled-in openings, one row per entry in file order, as a new model owned by `parent`.
    static QStandardItemModel *ecoModel(QObject *parent = nullptr);
    // The openings of a list file in the compiled-in format.
    static QStandardItemModel *ecoModel(const QString &path, QObject *parent);
    // The FEN after a moves line; what is no legal move is skipped.
    static QString movesToFen(const QString &moves);

public slots:
    void selectFirstLine();
    void updateBoard();

private:
    void setFilter(const QString &text);

    QLineEdit *m_filterEdit;
    QListView *m_openingList;
    BoardView *m_boardView;
    QLabel *m_rangeLabel;
    QDialogButtonBox *m_buttonBox;
    QStandardItemModel *m_model;
    QSortFilterProxyModel *m_proxy;
};
