// A user command: an action key with an integer value, an optional text argument and
// an optional move. Menus, shortcuts, tabs and panels pass these around.
#pragma once

#include <QDebug>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

// The number is the index of the action's name in actionNames, so a new key needs a name at the
// same place, a larger Count and fitting limits in Action::group(). Values have to run without
// gaps from 0 to Count - 1. Variants made by toVariant() hold the number, so renumbering changes
// what stored ones mean.
enum class ActionKey : int {
    None = 0,
    FlipBoard = 1,
    CopyPosition = 2,
    CopyPositionImage = 3,
    Copy = 4,
    CopyPreviousMoves = 5,
    ToggleAnalysisWithEngine = 6,
    ToggleMatchAnalysis = 7,
    ToggleBook = 8,
    ShowExtraBook = 9,
    ToggleEvaluationChart = 10,
    ToggleAnalysisWithThePreviousEngine = 11,
    MailCurrentGame = 12,
    CopyRuntimeInformation = 13,
    ReportABug = 14,
    Notify = 15,
    PrintCurrentGame = 16,
    Quit = 17,
    CloseTab = 18,
    OpenDatabase = 19,
    OpenURL = 20,
    NewEngineMatch = 21,
    Settings = 22,
    NewDatabase = 23,
    PlayAGame = 24,
    PlayCurrentPosition = 25,
    OpenPlayedGamesDatabase = 26,
    OpenEngineGamesDatabase = 27,
    OpenWorkbase = 28,
    ShowHelpContents = 29,
    ShowApplicationLog = 30,
    ToggleFullScreen = 31,
    GoToTheNextTab = 32,
    GoToThePreviousTab = 33,
    OpenFolder = 34,
    CopyDatabase = 35,
    RenameDatabase = 36,
    ForgetDatabase = 37,
    SaveTabLayout = 38,
    RestoreTabLayout = 39,
    ExportDatabase = 40,
    SetFlipPlayers = 41,
    FindHeader = 42,
    FindPosition = 43,
    QuickSearch = 44,
    ResetFilter = 45,
    ReverseFilter = 46,
    ShowFilterInformation = 47,
    ShowDeletedGames = 48,
    ToggleGameList = 49,
    ViewTree = 50,
    ViewExtraTree = 51,
    AnalyzeMoreLines = 52,
    AnalyzeFewerLines = 53,
    ShowTournamentTable = 54,
    ShowPlayerDialog = 55,
    ShowTreeGames = 56,
    LoadCurrentTreeGame = 57,
    HideMoves = 58,
    TogglePuzzleMode = 59,
    GoToTheNextPuzzleMove = 60,
    ShowTheNextPuzzle = 61,
    RetryCurrentPuzzle = 62,
    // Named "_Load game by number": the leading "_" makes isConfigurable() refuse it and keeps its
    // identifier apart from that of LoadGameByNumber, 72.
    LoadGameByNumberInternal = 63,
    LoadNextGame = 64,
    LoadPreviousGame = 65,
    LoadFirstGame = 66,
    LoadLastGame = 67,
    LoadRandomGame = 68,
    LoadGameFromHistory = 69,
    LoadPreviousGameInHistory = 70,
    LoadNextGameInHistory = 71,
    LoadGameByNumber = 72,
    SelectAllGames = 73,
    ClearGameSelection = 74,
    ReverseGameSelection = 75,
    ToggleCurrentGame = 76,
    Paste = 77,
    PrintGamesInFilter = 78,
    ShowThreat = 79,
    ReplayCurrentGame = 80,
    ClearSearchHistory = 81,
    NewGame = 82,
    SaveGame = 83,
    SaveAsNewGame = 84,
    AnalyzeGame = 85,
    CleanupDatabase = 86,
    ImportDatabase = 87,
    ManageDatabase = 88,
    ReorderDatabase = 89,
    EditCommonTags = 90,
    FindDuplicates = 91,
    DeleteGame = 92,
    DeleteGames = 93,
    RestoreGame = 94,
    RestoreGames = 95,
    RestoreAllGames = 96,
    DeleteOrRestoreGames = 97,
    ConnectEBoard = 98,
    SetupBoard = 99,
    AddSymbol = 100,
    InsertBestMove = 101,
    EditComment = 102,
    InsertNullMove = 103,
    EditPrecomment = 104,
    ToggleDiagram = 105,
    MoveVariationUp = 106,
    MoveVariationDown = 107,
    PromoteVariation = 108,
    ReorderVariations = 109,
    PromoteToMainLine = 110,
    Redo = 111,
    RemoveSymbol = 112,
    RemoveAllComments = 113,
    RemoveSpecialComments = 114,
    RemoveAllAnnotations = 115,
    RemoveHighlights = 116,
    RemoveCurrentSymbol = 117,
    RemoveAllSymbols = 118,
    RemoveVariation = 119,
    RemoveAllVariations = 120,
    TruncateNextMoves = 121,
    TruncatePreviousMoves = 122,
    TruncateLastMove = 123,
    Undo = 124,
    EditGameHeader = 125,
    MergeGame = 126,
    MoveForward = 127,
    MoveBackward = 128,
    Move5MovesForward = 129,
    Move5MovesBackward = 130,
    MoveToTheStartOfTheGame = 131,
    MoveToTheEndOfTheGame = 132,
    MoveTo = 133,
    MoveForwardWithPopup = 134,
    EnterVariation = 135,
    ExitVariation = 136,
    ReloadLiveDatabase = 137,
    ToggleCoach = 138,
    OfferADraw = 139,
    PlayLastMoveAgain = 140,
    ShowHint = 141,
    PlayMove = 142,
    PauseGame = 143,
    Resign = 144,
    SwapColors = 145,
    TakeBackMove = 146,
    GameWasUpdated = 147,
    MoveWasUpdated = 148,
    EngineHasStarted = 149,
    EngineHasStopped = 150,
    Adjudicate = 151,
    ToggleMatchEvaluation = 152,
    // Not an action: one more than the last key, it ends the loop in buildIds() and is the length
    // the name array must have.
    Count = 153,
};

// The numbers do not follow key order: Notification is 10 but covers keys 147 to 150, ahead of
// Match, 9, with 151 and 152.
enum class ActionGroup : int {
    None = 0,
    Application = 1,
    DatabaseFile = 2,
    Database = 3,
    Game = 4,
    Eboard = 5,
    Editing = 6,
    Live = 7,
    Play = 8,
    Match = 9,
    Notification = 10,
};

// A copyable value whose identity is key plus value. Text and move travel with it but do not count
// in comparisons, so a lookup by Action ignores them.
class Action
{
public:
    // The largest 16-bit value marks a missing move, so a real move id must not be 65535.
    static constexpr unsigned short noMove = 0xFFFF;

    Action() = default;
    // Not explicit, so a bare ActionKey can be passed where an Action is expected.
    Action(ActionKey key)
        : m_key(key)
    { }
    Action(ActionKey key, int value)
        : m_key(key)
        , m_value(value)
    { }
    Action(ActionKey key, const QString &data)
        : m_key(key)
        , m_data(data)
    { }
    Action(ActionKey key, int value, const QString &data)
        : m_key(key)
        , m_value(value)
        , m_data(data)
    { }

    ActionKey key() const { return m_key; }
    int value() const { return m_value; }
    void setValue(int value) { m_value = value; }
    QString data() const { return m_data; }
    void setData(const QString &data) { m_data = data; }
    unsigned short moveId() const { return m_moveId; }
    // No constructor takes a move, so it is set here afterwards; passing noMove removes it again.
    void setMoveId(unsigned short moveId) { m_moveId = moveId; }
    // A move id of 0 counts as present, so toVariant() writes it as a rectangle.
    bool hasMoveId() const { return m_moveId != noMove; }
    // Looks at the key alone: with key None the action is empty even if it has a value or text.
    bool isEmpty() const { return m_key == ActionKey::None; }

    ActionGroup group() const;
    bool operator<(const Action &other) const;
    // Has to agree with operator<, which compares the same two fields; if one of them took in
    // m_data, ordered containers and equality tests would disagree.
    bool operator==(const Action &other) const { return m_key == other.m_key && m_value == other.m_value; }
    bool operator!=(const Action &other) const { return !(*this == other); }

    QString text() const;
    bool isConfigurable() const;
    int delta() const;

    QString toId() const;
    static Action fromId(const QString &id);
    static QString actionName(ActionKey key);
    static ActionKey nameAction(const QString &id);

    QVariant toVariant() const;
    static Action fromVariant(const QVariant &variant);

private:
    static const QStringList m_actionNames;
    // Keyed by the underscore form of the names, the one toId() returns.
    static const QMap<QString, ActionKey> m_nameActions;

    ActionKey m_key = ActionKey::None;
    int m_value = 0;
    QString m_data;
    unsigned short m_moveId = noMove;
};

// A free function beside the enum, so that QHash finds it by argument-dependent lookup; the
// default seed may stand in this declaration but not again in the definition.
size_t qHash(ActionKey key, size_t seed = 0);
QDebug operator<<(QDebug debug, const Action &action);

// Lets QVariant carry both types; the macro has to stand outside any namespace and after the
// complete class.
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(ActionKey)
