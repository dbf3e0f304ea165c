/*
 * Builds the fixed face of the main window from constant tables: entries, menus, menu bar,
 * toolbars, icons and tool tips, then the status bar and the tab widget. The untranslated entry
 * text ties it together: make() files each QAction under that text, and the tables refer to it by
 * the same text, so one action can serve a menu and several toolbars with shared state. setup()
 * first creates the actions, then decorates them, then places them, and each stage relies on the
 * one before. Lookups through the form give null until setup() has run. The created objects belong
 * to the window passed in.
 */
#include "mainwindowform.h"

#include "analysismenu.h"
#include "gamehistorymenu.h"
#include "progressstatus.h"
#include "zereztabwidget.h"

#include <QAction>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QToolBar>

namespace {

// Looks the text up in the "MainWindow" translation context, since a free function has no class
// context of its own. Without a translation the source text comes back unchanged.
QString tr(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}

// A menu's content: entry texts, "-" for a separator, ">name" for a submenu.
struct MenuLayout
{
    // Serves twice: as the object name of the menu or toolbar, and as the key by which ">name"
    // items, kMenuBar and the form's lookups find it.
    const char *objectName;
    // Source text for the translation of a menu title. Toolbar rows leave it empty, because
    // setup() gives the toolbars one common title.
    const char *title;
    // Items are matched to entries by exact text, including "&" and dots, so a changed entry text
    // has to be changed here too.
    QList<const char *> items;
};

// A menu entry: its text and the action key (with its value) it requests.
struct ActionEntry
{
    const char *text;
    // The number of an ActionKey, or 0 for an entry that carries no key and is left out of the
    // keyed entries.
    int key;
    // Tells apart entries that share one key: "White wins", "Draw" and "Black wins" all request
    // key 151, with the values 1, 2 and 3.
    int value = 0;
};

// The text is the identity of an entry and must be unique, because a second insert under the same
// text would replace the first in the lookup. Near twins differ in small marks: "Current game"
// copies while "Current &game" prints, and "&New", "&New..." and "&New game..." are three entries.
// The numbers are cast to ActionKey unchecked, so they must stay in step with that enum.
const ActionEntry kEntries[] = {
    {"&New...", 23}, {"&Open...", 19}, {"Open work database", 28}, {"Open played games", 26},
    {"Open engine games", 27}, {"Open URL...", 20}, {"&Reload", 137}, {"Import...", 87}, {"Export...", 40},
    {"&Close tab", 18}, {"&Quit", 17}, {"Current &game", 16}, {"Games from &filter", 78},
    {"&Set up position...", 99}, {"&Undo", 124}, {"&Redo", 111}, {"Preferences...", 22}, {"Position", 2},
    {"Previous moves", 5}, {"Board image", 3}, {"Current game", 4}, {"&Game or position", 77},
    {"&Merge with current game", 126}, {"Game Explorer", 49}, {"Book Explorer", 8}, {"Tree Explorer", 50},
    {"Evaluation Explorer", 10}, {"Engine analysis", 7}, {"Match Explorer", 152}, {"Player Explorer", 55},
    {"Tournament table", 54}, {"Guess the move", 59}, {"Extra Book Explorer", 9}, {"Extra Tree Explorer", 51},
    {"Flip board", 1}, {"Hide next moves", 58}, {"Show threat", 79}, {"Next tab", 32}, {"Previous tab", 33},
    {"Always show tab bar", 0}, {"Show toolbar", 0}, {"Full screen mode", 31}, {"Last engine", 11},
    {"More lines of analysis", 52}, {"Fewer lines of analysis", 53}, {"Restore default", 39},
    {"Save as default", 38}, {"Analyze game...", 85}, {"&New", 82}, {"&Edit header...", 125}, {"&Save", 83},
    {"Save &as new game", 84}, {"E-mail current game", 12}, {"First", 66}, {"Next", 64}, {"Previous", 65},
    {"Last", 67}, {"Random", 68}, {"Back", 70}, {"Forward", 71}, {"Choose...", 72}, {"&New game...", 24},
    {"From current position...", 25}, {"New engine match...", 21}, {"&Takeback", 146}, {"Replay move", 140},
    {"&Switch sides", 145}, {"&Offer draw", 139}, {"&Resign", 144}, {"&Pause", 143}, {"&Move now", 142},
    {"&Hint", 141}, {"&Coach", 138}, {"View rated &users...", 0}, {"White wins", 151, 1}, {"Draw", 151, 2},
    {"Black wins", 151, 3}, {"&Quick search", 44}, {"Search &header", 42}, {"Find &position", 43},
    {"Reset filter", 45}, {"Reverse filter", 46}, {"Show statistics", 47}, {"Toggle current game", 76},
    {"Select all games", 73}, {"Clear selection", 74}, {"Reverse selection", 75},
    {"Mark for deletion/Restore selected games", 97}, {"Manage...", 88}, {"Edit common tags", 90},
    {"TORVEX Quillon Pro &Help", 29}, {"Help &videos", 0}, {"Check for &updates", 0},
    {"&About TORVEX Quillon Pro", 0}, {"Report a problem", 14}, {"Show application log...", 30},
    {"Log engine messages", 0}, {"Export settings to file", 0}, {"Use default settings next time", 0},
    {"Reset all settings", 0}, {"Connect eboard", 98}, {"Beginning of the game", 131}, {"Previous move", 128},
    {"Next move", 127}, {"End of the game", 132}, {"Autoplay", 80}, {"Insert best move", 101}, {"Recent games", 0},
};

// Submenus are rows of their own and may stand after the menu that names them, as menuPrint does
// after menuFile, because setup() creates all menus before it fills any. A "-" at the end of a
// menu draws nothing until a further item follows, since QMenu collapses trailing separators by
// default.
const MenuLayout kMenus[] = {
    {"menuFile", "&File",
        {"&New...", "&Open...", "Open work database", "Open played games", "Open engine games", "Open URL...", "&Reload",
            "-", "Import...", "Export...", ">menuPrint", "-", "&Close tab", "&Quit"}},
    {"menuPrint", "&Print", {"Current &game", "Games from &filter"}},
    {"menuEdit", "&Edit", {"&Set up position...", ">menuCopy", ">menuPaste", "&Undo", "&Redo", "-", "Preferences..."}},
    {"menuCopy", "Copy", {"Position", "Previous moves", "Board image", "-", "Current game"}},
    {"menuPaste", "Paste", {"&Game or position", "&Merge with current game"}},
    {"menuView", "View",
        {">menuAnalysis", "Game Explorer", "Book Explorer", "Tree Explorer", "Evaluation Explorer", "Engine analysis",
            "Match Explorer", "Player Explorer", "Tournament table", "Guess the move", "Extra Book Explorer",
            "Extra Tree Explorer", "-", "Flip board", "Hide next moves", "Show threat", "-", "Next tab", "Previous tab",
            "Always show tab bar", "Show toolbar", ">menuLayout", "Full screen mode"}},
    {"menuAnalysis", "Analysis Explorer",
        {"Last engine", "-", "More lines of analysis", "Fewer lines of analysis"}},
    {"menuLayout", "Layout", {"Restore default", "Save as default"}},
    {"menuGame", "&Game",
        {">menuLoad", "Analyze game...", "-", "&New", "&Edit header...", "&Save", "Save &as new game", "-",
            "E-mail current game", "-"}},
    {"menuLoad", "Select",
        {"First", "Next", "Previous", "Last", "Random", "-", "Back", "Forward", "-", "Choose..."}},
    {"menuPlay", "&Play",
        {"&New game...", "From current position...", "-", "New engine match...", ">menuAdjudicate", "-", "&Takeback",
            "Replay move", "&Switch sides", "-", "&Offer draw", "&Resign", "-", "&Pause", "&Move now", "&Hint",
            "&Coach", "-", "View rated &users..."}},
    {"menuAdjudicate", "Adjudicate", {"White wins", "Draw", "Black wins"}},
    {"menuDatabase", "&Database",
        {"&Quick search", "Search &header", "Find &position", "-", "Reset filter", "Reverse filter",
            "Show statistics", "-", "Toggle current game", "Select all games", "Clear selection",
            "Reverse selection", "-", "Mark for deletion/Restore selected games", "Manage...", "Edit common tags"}},
    {"menuHelp", "&Help",
        {"TORVEX Quillon Pro &Help", "Help &videos", "Check for &updates", "&About TORVEX Quillon Pro",
            "Report a problem", "-", "Show application log...", "Log engine messages", "Export settings to file",
            "Use default settings next time", "Reset all settings", "-"}},
};

// The top-level menus from left to right. The list is needed because kMenus also holds submenus
// such as menuCopy, which must not appear in the bar.
const char *const kMenuBar[] = {"menuFile", "menuEdit", "menuView", "menuGame", "menuPlay", "menuDatabase", "menuHelp"};

// Uses the same item syntax as the menus except for ">name", which the toolbar loop does not
// interpret. The order of the rows is the order in which the toolbars join the top area.
const MenuLayout kToolBars[] = {
    {"fileToolbar", "", {"&Open...", "Preferences...", "Connect eboard"}},
    {"remoteToolbar", "", {"&Reload", "-"}},
    {"databaseToolbar", "", {"Game Explorer", "Player Explorer", "Search &header", "Next", "Previous", "Recent games", "-"}},
    {"gameToolbar", "",
        {"&New", "&Set up position...", "&Edit header...", "Flip board", "Beginning of the game", "Previous move",
            "Next move", "End of the game", "Autoplay", "-"}},
    {"playToolbar", "",
        {"&Pause", "&Move now", "&Takeback", "Replay move", "&Switch sides", "&Set up position...", "&Coach", "&Hint",
            "-"}},
    {"viewToolbar", "",
        {"&New game...", "Last engine", "Engine analysis", "Tree Explorer", "Book Explorer", "Evaluation Explorer",
            "Insert best move"}},
    {"matchToolbar", "", {"&Pause"}},
};

// Each text must name an existing entry: setup() calls straight through the pointer it looks up,
// and an unknown text yields null. The same holds for the icon, tool tip and form name tables
// below.
const char *const kCheckable[] = {"Book Explorer", "Game Explorer", "Tree Explorer", "Evaluation Explorer",
    "Engine analysis", "Guess the move", "Flip board", "Autoplay", "&Pause", "&Coach", "Show toolbar",
    "Always show tab bar", "Log engine messages", "Full screen mode", "Hide next moves", "Connect eboard"};

// Icons that look the same in both states, as base names of PNG resources. "Autoplay" and "Connect
// eboard" are missing here because their picture changes with the checked state and setup() sets
// them apart.
const std::pair<const char *, const char *> kIcons[] = {{"&Open...", "database_open"},
    {"&Set up position...", "setup_board"}, {"Preferences...", "settings"}, {"&New", "new_game"},
    {"Search &header", "search_header"}, {"Last engine", "analysis"}, {"Engine analysis", "analysis"},
    {"Book Explorer", "opening_book"}, {"Game Explorer", "database_games"}, {"Player Explorer", "database_players"},
    {"Flip board", "flip_board"}, {"&Switch sides", "flip_board"}, {"Previous move", "game_previous"},
    {"Beginning of the game", "game_start"}, {"End of the game", "game_end"}, {"Next move", "game_next"},
    {"&New game...", "play"}, {"&New...", "database_new"}, {"&Hint", "hint"}, {"Insert best move", "hint"},
    {"&Takeback", "takeback"}, {"&Pause", "pause"}, {"&Coach", "coach"}, {"&Edit header...", "edit_header"},
    {"Recent games", "history"}, {"&Move now", "move_now"}, {"Replay move", "forward"}, {"&Reload", "reload"},
    {"Tree Explorer", "tree"}, {"Match Explorer", "evaluation"}, {"Evaluation Explorer", "evaluation"}};

// Pairs an entry text with the source text of its tip, which is translated when it is set. An
// entry without a row keeps the tip that QAction derives from its own text.
const std::pair<const char *, const char *> kToolTips[] = {{"&Open...", "Open database"},
    {"&Quit", "Quit the application"}, {"&Close tab", "Close current tab"},
    {"Preferences...", "Configure the application"}, {"Current game", "Copy game to clipboard"},
    {"Position", "Copy position in FEN format"}, {"&Game or position", "Paste PGN game or FEN position from clipboard"},
    {"First", "Load first game"}, {"Last", "Load last game"}, {"Next", "Load next game"},
    {"Previous", "Load previous game"}, {"Random", "Load random game"}, {"Choose...", "Load game with given number"},
    {"&New", "Create new game"}, {"&Save", "Save current game"}, {"&Quick search", "Focus quick search box"},
    {"Search &header", "Search game header"}, {"Find &position", "Find position"},
    {"&About TORVEX Quillon Pro", "About TORVEX Quillon Pro"}, {"Last engine", "Analyze with recently used engine"},
    {"Book Explorer", "Toggle Book Explorer"}, {"Game Explorer", "Toggle Game Explorer"},
    {"Player Explorer", "View infomation about players"}, {"Previous move", "Go to previous move"},
    {"Beginning of the game", "Go to the beginning of the game"}, {"End of the game", "Go to the end of the game"},
    {"Autoplay", "Toggle autoplay"}, {"&New game...", "Start new game against an engine"},
    {"&New...", "Create new database"}, {"&Undo", "Undo changes to current game"},
    {"&Redo", "Redo changes to current game"}, {"&Resign", "Resign current game"}, {"&Hint", "Suggest a move"},
    {"Mark for deletion/Restore selected games", "Mark for deletion/Restore selected games"},
    {"&Takeback", "Takeback your last move"}, {"&Pause", "Pause current game"}, {"&Coach", "Toggle coach"},
    {"Current &game", "Print current game"}, {"&Edit header...", "Edit game header"},
    {"Recent games", "Browse recent games"}, {"&Move now", "Force the computer to make move now"},
    {"Open played games", "Open the database with played games"}, {"Analyze game...", "Analyze game"},
    {"Check for &updates", "Check for new versions"}, {"Replay move", "Replay your last move"},
    {"&Reload", "Reload live PGN"}, {"New engine match...", "Start match between two engines"},
    {"Import...", "Import games from another database"}, {"Open engine games", "Open the database with engine games"},
    {"Help &videos", "Show available help videos"}, {"Manage...", "Manage database"},
    {"Tree Explorer", "Toggle Tree Explorer"}, {"Match Explorer", "Evaluation Explorer"},
    {"E-mail current game", "Send current game by e-mail"}, {"Next move", "Go to next move"},
    {"Next tab", "Activate next tab"}, {"Previous tab", "Activate previous tab"},
    {"Open work database", "Open work database"}, {"Show toolbar", "Show/hide toolbar"},
    {"Restore default", "Restore tools layout"}, {"Save as default", "Save current layout"},
    {"Engine analysis", "View engine analysis"}, {"Back", "Load previous game in history"},
    {"Forward", "Load next game in history"}, {"Full screen mode", "Toggle full screen mode"},
    {"More lines of analysis", "More lines of analysis"}, {"Toggle current game", "Toggles current game"},
    {"Reverse selection", "Toggle checked games"}, {"Extra Tree Explorer", "Show another Tree Explorer"},
    {"Extra Book Explorer", "Show another Book Explorer"}, {"Hide next moves", "Hides next moves in the game"},
    {"Connect eboard", "Connect eboard to current tab"}, {"Insert best move", "Inserts best move"}};

// Entries that the window's reactions name by their form name rather than by their text.
const std::pair<const char *, const char *> kFormNames[] = {{"Current game", "actionCopyGames"},
    {"&Game or position", "actionPaste"}, {"&Merge with current game", "actionMergeGame"},
    {"View rated &users...", "actionViewRatedUsers"}, {"Always show tab bar", "actionShowTabBar"},
    {"Export settings to file", "actionExportConfiguration"},
    {"Use default settings next time", "actionIgnoreConfiguration"},
    {"Reset all settings", "actionResetConfiguration"}};

// Builds the icon from the image resources. With a second name, that picture is added for the On
// state, so a checkable action switches pictures by itself when it is toggled; without one, the
// first picture serves both states.
QIcon image(const QString &name, const QString &checked = QString())
{
    QIcon icon(QStringLiteral(":/images/%1.png").arg(name));
    if (!checked.isEmpty())
        icon.addFile(QStringLiteral(":/images/%1.png").arg(checked), QSize(), QIcon::Normal, QIcon::On);
    return icon;
}

} // namespace

// Creates one entry, owned by the window, and files it under its untranslated text. The translated
// text is used for display alone, so lookups work the same in every language.
QAction *MainWindowForm::make(QMainWindow *window, const QString &text, int key, int value)
{
    auto *action = new QAction(tr(text.toUtf8().constData()), window);
    // The object name starts out as the source text as well; setup() later replaces it for the
    // entries in kFormNames.
    action->setObjectName(text);
    m_entries.insert(text, action);
    // Entries with key 0 stay out of the keyed list. "Draw", for example, is appended with
    // Action(ActionKey(151), 2), while "Show toolbar" is found through m_entries alone.
    if (key != 0)
        m_keyed.append(Entry {action, Action(ActionKey(key), value)});
    return action;
}

// Meant to run once on a fresh form, as it creates everything anew and appends to the lists. The
// history menu is passed in ready-made and is merely attached to an entry here.
void MainWindowForm::setup(QMainWindow *window, GameHistoryMenu *historyMenu)
{
    window->setObjectName(QStringLiteral("MainWindow"));
    window->resize(1782, 958);
    window->setMinimumSize(700, 450);
    // Keeps QMainWindow from offering its own right-click menu, which would let the user hide
    // toolbars.
    window->setContextMenuPolicy(Qt::NoContextMenu);
    // Without this the window would receive no drag and drop events, and its dragEnterEvent() and
    // dropEvent() would not be called.
    window->setAcceptDrops(true);
    window->setWindowTitle(tr("TORVEX Quillon Pro"));

    // All actions must exist before the loops below, which look them up by text and use the result
    // without a null check.
    for (const ActionEntry &entry : kEntries)
        make(window, QString::fromUtf8(entry.text), entry.key, entry.value);
    for (const char *text : kCheckable)
        m_entries.value(QString::fromUtf8(text))->setCheckable(true);
    m_entries.value(QStringLiteral("Last engine"))->setCheckable(false);
    for (const auto &[text, icon] : kIcons)
        m_entries.value(QString::fromUtf8(text))->setIcon(image(QString::fromUtf8(icon)));
    // These two get a second picture for the checked state: "Autoplay" shows game_play when off
    // and game_stop when on.
    m_entries.value(QStringLiteral("Autoplay"))->setIcon(image(QStringLiteral("game_play"), QStringLiteral("game_stop")));
    m_entries.value(QStringLiteral("Connect eboard"))
        ->setIcon(image(QStringLiteral("eboard_disconnected"), QStringLiteral("eboard_connected")));
    // Changes the object name alone; the key in m_entries stays the text. "Current game" is then
    // named actionCopyGames but is still found by entry("Current game").
    for (const auto &[text, name] : kFormNames)
        m_entries.value(QString::fromUtf8(text))->setObjectName(QString::fromLatin1(name));
    for (const auto &[text, tip] : kToolTips)
        m_entries.value(QString::fromUtf8(text))->setToolTip(tr(tip));
    // The roles tell macOS which entries belong in the application menu. They are set explicitly
    // because the texts are translated and could not be recognised reliably.
    m_entries.value(QStringLiteral("&Quit"))->setMenuRole(QAction::QuitRole);
    m_entries.value(QStringLiteral("Preferences..."))->setMenuRole(QAction::PreferencesRole);
    m_entries.value(QStringLiteral("&About TORVEX Quillon Pro"))->setMenuRole(QAction::AboutRole);
    // Every action starts with TextHeuristicRole, under which Qt guesses from the text whether to
    // move it into the macOS application menu. Setting NoRole keeps the rest where the tables put
    // them. The three roles above must be set first, as the test spares them.
    for (QAction *action : std::as_const(m_entries))
        if (action->menuRole() == QAction::TextHeuristicRole)
            action->setMenuRole(QAction::NoRole);

    // Created ahead of the loop because this menu has a class of its own. The loop files it under
    // "menuAnalysis", so the analysisMenu member and menu("menuAnalysis") give the same object.
    analysisMenu = new AnalysisMenu(window);
    // First pass: creates and files all menus while they are still empty, so that the second pass
    // can resolve a ">name" wherever its row stands.
    for (const MenuLayout &layout : kMenus) {
        QMenu *menu = QLatin1String(layout.objectName) == QLatin1String("menuAnalysis") ? analysisMenu : new QMenu(window);
        menu->setObjectName(QString::fromLatin1(layout.objectName));
        menu->setTitle(tr(layout.title));
        m_menus.insert(menu->objectName(), menu);
    }
    // Second pass: fills the menus. The item ">menuPrint" loses its first character and finds the
    // submenu "menuPrint"; other texts name entries.
    for (const MenuLayout &layout : kMenus) {
        QMenu *menu = m_menus.value(QString::fromLatin1(layout.objectName));
        for (const char *item : layout.items) {
            const QString text = QString::fromUtf8(item);
            if (text == QLatin1String("-"))
                menu->addSeparator();
            else if (text.startsWith(QLatin1Char('>')))
                menu->addMenu(m_menus.value(text.mid(1)));
            else
                menu->addAction(m_entries.value(text));
        }
    }
    auto *bar = new QMenuBar(window);
    bar->setObjectName(QStringLiteral("menubar"));
    for (const char *name : kMenuBar)
        bar->addMenu(m_menus.value(QString::fromLatin1(name)));
    window->setMenuBar(bar);

    // Hangs the history menu on the entry, so that its toolbar button offers the menu. The entry
    // stands in the database toolbar and in none of the menus above.
    m_entries.value(QStringLiteral("Recent games"))->setMenu(historyMenu);
    for (const MenuLayout &layout : kToolBars) {
        auto *toolBar = new QToolBar(tr("toolBar"), window);
        // QMainWindow recognises toolbars by object name when it saves and restores its state, so
        // a renamed toolbar would lose its stored placing.
        toolBar->setObjectName(QString::fromLatin1(layout.objectName));
        toolBar->setIconSize(QSize(32, 32));
        toolBar->setMovable(false);
        toolBar->setFloatable(false);
        toolBar->setAllowedAreas(Qt::TopToolBarArea);
        // PreventContextMenu makes the toolbar swallow right-clicks instead of passing them on to
        // its parent. The file and remote toolbars keep the default policy.
        if (toolBar->objectName() != QLatin1String("fileToolbar") && toolBar->objectName() != QLatin1String("remoteToolbar"))
            toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
        // Adds the very actions the menus hold, not copies. Disabling or checking "&Pause"
        // therefore shows at once in the Play menu, the play toolbar and the match toolbar.
        for (const char *item : layout.items) {
            const QString text = QString::fromUtf8(item);
            if (text == QLatin1String("-"))
                toolBar->addSeparator();
            else
                toolBar->addAction(m_entries.value(text));
        }
        window->addToolBar(Qt::TopToolBarArea, toolBar);
        m_toolBars.insert(toolBar->objectName(), toolBar);
        // The hash has no defined order, so this list keeps the order of creation for toolBars().
        m_toolBarOrder.append(toolBar);
    }

    statusBar = new ProgressStatus(window);
    statusBar->setObjectName(QStringLiteral("statusbar"));
    window->setStatusBar(statusBar);

    tabWidget = new ZerezTabWidget(window);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    // Keeps the tab widget itself from taking the keyboard focus; the widgets inside it follow
    // their own focus policies.
    tabWidget->setFocusPolicy(Qt::NoFocus);
    tabWidget->setUsesScrollButtons(true);
    tabWidget->setTabsClosable(true);
    tabWidget->setMovable(true);
    // The window takes ownership of its central widget and lets it fill the space the bars leave.
    window->setCentralWidget(tabWidget);
}
