// The game-header editor: the standard tags in fixed fields on the first page (players with
// ratings, tournament, round, ECO code, date, result), every other tag as name and value rows
// on the second. Names are completed from the database, the previous game's header can be
// taken over, dates are normalised or picked in a calendar, and the helper can preset the
// result of a position.
#pragma once

#include "dialog.h"

#include <taglist.h>

class AddRemoveButton;
class Board;
class Database;
class HelperRequest;
class QButtonGroup;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;
class TabWidget;
class TagsTableWidget;

class EditHeaderDialog : public Dialog
{
    Q_OBJECT

public:
    // The game's number in the database (1-based), or 0 for a game not stored yet.
    EditHeaderDialog(Database *database, int game, QWidget *parent = nullptr);

    void setTags(const TagList &tags);
    TagList tags() const;
    // Shows or hides the fields of one game only (players, ECO code, result).
    void showIndividualTags(bool show);
    // Asks the helper for the result of a position; its answer presets the result.
    void evaluate(const Board &board);

    // Completes a field from the values of a tag category stored in the database.
    static void addCompletion(QLineEdit *field, const Database *database, const QString &category);

public slots:
    void usePreviousHeader();
    void resetTags();
    void selectDate();
    void selectEventDate();
    void dateEdited(QLineEdit *field);
    void swapPlayers();
    void updateExtraTabTitle();
    void helperResponse(const QList<QString> &lines);

private:
    void buildForm();
    void selectDateOf(QLineEdit *field);

    TabWidget *m_tabWidget;
    QDialogButtonBox *m_buttonBox;
    QGroupBox *m_playersGroup;
    QLineEdit *m_whiteEdit;
    QSpinBox *m_whiteEloSpin;
    QLineEdit *m_blackEdit;
    QSpinBox *m_blackEloSpin;
    QPushButton *m_swapButton;
    QLineEdit *m_eventEdit;
    QLineEdit *m_siteEdit;
    QLineEdit *m_eventDateEdit;
    QToolButton *m_eventDateButton;
    QLineEdit *m_roundEdit;
    QLabel *m_ecoLabel;
    QLineEdit *m_ecoEdit;
    QLineEdit *m_dateEdit;
    QToolButton *m_dateButton;
    QLabel *m_resultLabel;
    QRadioButton *m_resultButtons[4];
    QButtonGroup *m_resultGroup;
    TagsTableWidget *m_tagsTable;
    AddRemoveButton *m_addRemoveButton;

    Database *m_database;
    int m_previousGame;
    QString m_fen;
    HelperRequest *m_helper;
};
