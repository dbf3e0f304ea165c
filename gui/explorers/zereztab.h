// The base of every tab of the main window: a splitter holding the board beside a dock of
// panels headed by the notation panel, the tab's game, moving through it, the actions every
// tab understands, the checked actions the menus mirror, messages, and saved panel layouts.
#pragma once

#include <action.h>
#include <databasetab.h>
#include <board.h>
#include <fontawesome.h>
#include <game.h>
#include <gameset.h>

#include <QSet>
#include <QSplitter>

class AbstractExplorer;
class Database;
class DatabaseList;
class ExplorerFactory;
class GameBoardView;
class GameHistory;
class GameViewExplorer;
class SoundPlayer;
class ToolDock;
enum class ExplorerType : int;

// Every tab is a DatabaseTab for the list of open databases; only database tabs have one.
class ZerezTab : public QSplitter, public DatabaseTab
{
    Q_OBJECT

public:
    enum CloseReason { Closing = 0, Quitting = 1 };
    enum Mode { NoTab = 0, DatabaseMode = 1, LiveMode = 2, MatchMode = 3, PlayMode = 4 };

    explicit ZerezTab(QWidget *parent = nullptr);
    ~ZerezTab() override;

    ToolDock *toolDock() const { return m_dock; }
    GameBoardView *boardView() const { return m_board; }
    GameViewExplorer *gameView() const { return m_gameView; }
    const Game &game() const { return m_game; }
    Game &game() { return m_game; }
    QSplitter *upperSplitter() const { return m_upper; }
    ExplorerFactory *factory() const { return m_factory; }
    Board position() const;
    bool isFlipped() const;
    void setGame(const Game &game) { m_game = game; }

    void updateBoard();
    void displayCurrentBoard();
    void moveBy(int plies);
    void enterVariation(int index);
    void showVariationPopup();
    void stretchBoard();
    void setActionChecked(ActionKey key, bool on);
    bool isActionChecked(ActionKey key) const;
    // The panels' engines now running, as they reported them.
    int busyEngines() const { return m_busyEngines; }
    void notify(const QString &text);
    void showWarning(const QString &text);
    void showError(const QString &text);
    void playSound(const QString &name);
    void copyDiagram(const Board &board);
    void saveLayout(const QString &name);
    bool restoreLayout(const QString &name);
    AbstractExplorer *createExplorer(ExplorerType type, const QString &settings, bool force);

    static DatabaseList *openDatabases();
    static void configureSplitter(QSplitter *splitter);

    virtual int mode() const = 0;
    virtual bool queryClose(CloseReason reason);
    virtual void saveSettings() { }
    QString filename() const override { return {}; }
    virtual void configure();
    virtual void handleAction(const Action &action);
    Database *database() const override { return nullptr; }
    // The games the tab lists (a database tab's filter); all games of its database otherwise.
    virtual GameSet filter() const { return GameSet::allGames(database()); }
    void onAboutToClose(QObject *context, std::function<void()> function) override;
    virtual GameHistory *history() const { return nullptr; }
    virtual int selectedGameCount() const { return 1; }
    virtual bool queryChangeMove() { return true; }
    virtual void restoreSettings(const QString &) { }
    virtual QString settings() const { return {}; }
    virtual void configureExplorer(AbstractExplorer *) { }

signals:
    void statusChanged(FontAwesomeIcon icon);
    void actionChecked(ZerezTab *tab, ActionKey key, bool enabled);
    void activate();
    void positionChanged(const Board &board);
    void flipped(bool on);
    void gameModified();
    void aboutToClose();
    void moveMade(const Move &move);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

    Game m_game;

private:
    QSplitter *m_upper;
    GameBoardView *m_board;
    ToolDock *m_dock;
    GameViewExplorer *m_gameView;
    ExplorerFactory *m_factory;
    int m_lastKey = 0;
    int m_busyEngines = 0;
    QSet<ActionKey> m_checked;

    static SoundPlayer *s_sound;
};
