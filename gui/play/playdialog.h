// Sets up a game between the user and an engine: the engine with its strength, pondering and
// book, the time control with extra time for the user, the user's name and whether the game is
// rated, the user's colour and the starting position, shown on a preview board. The result is
// a game whose tags carry the whole set-up, and the engine's record.
#pragma once

#include <dialog.h>
#include <enginedata.h>
#include <game.h>
#include <timecontrol.h>

#include <QRandomGenerator>

class BookComboBox;
class ConfigurationMapper;
class EngineComboBox;
class GameBoardView;
class OptionWidget;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class TimeControlWidget;

class PlayDialog : public Dialog
{
    Q_OBJECT

public:
    enum RatingMode { MaximumStrength = 0, MatchPlayerStrength = 1, CustomRating = 2 };

    explicit PlayDialog(QWidget *parent = nullptr);

    void setGame(const Game &game);
    void startFromCurrent();
    Game game() const;
    EngineData engineData() const;
    TimeControl timeControl() const;
    QString playerName(Color color) const;
    int playerRating() const;
    Game openingGame() const;
    Game zerez960Game() const;
    Color humanColor() const { return m_humanColor; }

    // The random colour and the Zerez960 number come from this generator; tests seed it.
    static QRandomGenerator &random();
    static Color lastColor() { return m_lastColor; }
    static void setLastColor(Color color) { m_lastColor = color; }

public slots:
    void engineSelected();
    void updateRating();
    void showRatedPlayers();
    void toggleTimeSection();
    void togglePositionOptions();
    void updatePreview();
    void selectColor();
    void restoreSettings();
    void accept() override;

private:
    QLineEdit *m_name;
    QCheckBox *m_rated;
    EngineComboBox *m_engine;
    OptionWidget *m_rating;
    QSpinBox *m_customRating;
    QCheckBox *m_pondering;
    BookComboBox *m_book;
    QGroupBox *m_timeGroup;
    TimeControlWidget *m_timeControl;
    QWidget *m_humanBonusWidget;
    QSpinBox *m_humanBonus;
    QCheckBox *m_saveClock;
    QComboBox *m_color;
    QComboBox *m_position;
    QLabel *m_openingLabel;
    QComboBox *m_opening;
    QLabel *m_zerez960Label;
    QSpinBox *m_zerez960;
    GameBoardView *m_preview;
    ConfigurationMapper *m_mapper = nullptr;

    Color m_humanColor = White;
    Game m_current;
    int m_zerez960Number;

    static Color m_lastColor;
    static int m_playPuzzle;
};
