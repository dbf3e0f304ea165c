// The set-up of an engine match: two engines with a book, pondering and an Elo limit each, the
// time control, the number of games with or without colour reversal, where the start positions
// come from, what is written into the games, and the event name. The choices are remembered.
#pragma once

#include <dialog.h>
#include <enginedata.h>
#include <game.h>
#include <match.h>

#include <QList>
#include <QPair>

class BookComboBox;
class ConfigurationMapper;
class Database;
class DatabaseList;
class EngineComboBox;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class TimeControlWidget;

class MatchDialog : public Dialog
{
    Q_OBJECT

public:
    enum Mode { Standard = 0, Current = 1, Subsequent = 2, Random = 3 };

    MatchDialog(DatabaseList *databases, QWidget *parent = nullptr);

    void setGame(Game *game) { m_game = game; }
    int exec() override;
    void accept() override;
    Match match() const;

    // The two engines' names in the match: their labels, told apart when equal.
    QPair<QString, QString> uniqueNames() const;
    EngineData engineData(Color color, const QString &label) const;
    QList<Game> loadGames(int first, int count, int ply, Mode kind) const;
    Database *currentDatabase() const;
    bool addDatabase(Database *database, bool select);
    Mode currentMode() const;

    // The widgets, for the shell's tests.
    EngineComboBox *engineCombo(Color color) const { return color == White ? m_engine1 : m_engine2; }
    BookComboBox *bookCombo(Color color) const { return color == White ? m_whiteBook : m_blackBook; }
    QCheckBox *ponderCheck(Color color) const { return color == White ? m_ponder1 : m_ponder2; }
    QCheckBox *eloCheck(Color color) const { return color == White ? m_whiteEloCheck : m_blackEloCheck; }
    QSpinBox *eloSpin(Color color) const { return color == White ? m_whiteEloSpin : m_blackEloSpin; }
    QComboBox *positionCombo() const { return m_positionCombo; }
    QComboBox *databaseCombo() const { return m_databaseCombo; }
    QSpinBox *roundsSpin() const { return m_roundsSpin; }
    QSpinBox *gameSpin() const { return m_gameSpin; }
    QSpinBox *plySpin() const { return m_plySpin; }
    QCheckBox *reverseCheck() const { return m_reverseCheck; }
    QLineEdit *eventEdit() const { return m_eventEdit; }
    QLabel *previewEventText() const { return m_previewEventText; }
    QTabWidget *tabWidget() const { return m_tabs; }
    QString defaultPattern() const { return m_defaultPattern; }
    TimeControlWidget *timeControlWidget() const { return m_timeControl; }
    // The time control's text form.
    QString timeControlText() const;
    void setTimeControlText(const QString &text);

public slots:
    void saveSettings();
    void restoreSettings();
    void updateEventPreview();
    void updatePondering();
    void updateEloLimit(Color color);
    void positionChanged();
    void databaseChanged();
    void openDatabase();

private:
    void buildForm();

    Game *m_game = nullptr;
    QString m_defaultPattern;
    QString m_enginesGroup;
    ConfigurationMapper *m_mapper;
    QTabWidget *m_tabs;
    EngineComboBox *m_engine1;
    EngineComboBox *m_engine2;
    BookComboBox *m_whiteBook;
    BookComboBox *m_blackBook;
    QCheckBox *m_ponder1;
    QCheckBox *m_ponder2;
    QCheckBox *m_whiteEloCheck;
    QCheckBox *m_blackEloCheck;
    QSpinBox *m_whiteEloSpin;
    QSpinBox *m_blackEloSpin;
    TimeControlWidget *m_timeControl;
    QComboBox *m_positionCombo;
    QSpinBox *m_roundsSpin;
    QCheckBox *m_reverseCheck;
    QGroupBox *m_databaseGroup;
    QComboBox *m_databaseCombo;
    QLabel *m_gameLabel;
    QSpinBox *m_gameSpin;
    QSpinBox *m_plySpin;
    QComboBox *m_evaluationCombo;
    QCheckBox *m_saveClockCheck;
    QCheckBox *m_adjudicationCheck;
    QLineEdit *m_eventEdit;
    QLabel *m_previewEventText;
    QDialogButtonBox *m_buttons;
};
