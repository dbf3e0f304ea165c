// The application's settings: the key table, the platform's settings store, the reset
// states, migrations, the export and the recent-files list.
#pragma once

#include "abstractconfiguration.h"
#include "recentfiles.h"

#include <QMap>

class QSettings;

// Adds the concrete keys and the QSettings store to the generic table of AbstractConfiguration. It
// must be built with the application's identity already set, since the default QSettings
// constructor takes the organization and application names from QCoreApplication.
class Configuration : public AbstractConfiguration
{
    Q_OBJECT

public:
    // Keys with a stored name are named after it (group and name); read-only keys,
    // which live for one run, by what they hold.
    enum Key {
        // The numbers address entries in the table and are not what identifies a value in the
        // store; the stored name does that. A new key needs both an enumerator here and a matching
        // line in addKeys().
        analysisAutostart = 0,
        analysisEngine = 1,
        analysisLines = 2,
        analysisMode = 3,
        analysisTimeLimit = 4,
        geometryShowTabBar = 5,
        analysisColor = 6,
        analysisDepth = 7,
        analysisAnnotationEngine = 8,
        analysisFormat = 9,
        analysisGameTime = 10,
        analysisMoves = 11,
        analysisMovesRange = 12,
        analysisOverwrite = 13,
        analysisShowInaccuracies = 14,
        analysisStoreAll = 15,
        analysisTime = 16,
        analysisTimeMode = 17,
        boardBlindMode = 18,
        boardShowCoordinates = 19,
        boardFlipPlayers = 20,
        boardShowFrame = 21,
        boardMaterialBalance = 22,
        boardBoardTheme = 23,
        // The numbering jumps from 23 to 25. Code that walks the table by number, as modified()
        // does, must expect a position without a name.
        bookCurrent = 25,
        bookFilenames = 26,
        boardBestMoveColor = 27,
        boardDarkColor = 28,
        boardEngineMove = 29,
        boardFrameColor = 30,
        gameViewCommentColor = 31,
        gameViewCommentColorDark = 32,
        gameViewMainlineColor = 33,
        gameViewMainlineColorDark = 34,
        gameViewNagColor = 35,
        gameViewNagColorDark = 36,
        gameViewVariationColor = 37,
        gameViewVariationColorDark = 38,
        boardHighlightColor = 39,
        boardLightColor = 40,
        copyImageCoordinates = 41,
        copyImageWidth = 42,
        eboardLastSeen = 43,
        enginesHash = 44,
        engineLogging = 45,
        engineMatchAdvantage = 46,
        evaluationEasyWin = 47,
        evaluationEdge = 48,
        evaluationRating = 49,
        evaluationWin = 50,
        exportAuthor = 51,
        exportDiagramSize = 52,
        exportFormat = 53,
        exportPieceFormat = 54,
        exportTitle = 55,
        advancedGameFontFamily = 56,
        advancedGameFontSize = 57,
        gameViewColumnView = 58,
        geometryGameList = 59,
        advancedLanguage = 60,
        recentEngineCacheCleanup = 61,
        recentHistoryCleanup = 62,
        recentIndexCleanup = 63,
        recentCurrentFile = 64,
        recentTorvexVersion = 65,
        recentSession = 66,
        recentQuitDate = 67,
        recentStartDate = 68,
        advancedLastVersionRun = 69,
        liveHistory = 70,
        logFilter = 71,
        lowerEnginePriority = 72,
        // Left out of modified() by name, so a changed window size is not reported as a changed
        // setting.
        geometryMainWindow = 73,
        engineMatchAdjudication = 74,
        engineMatchBlackBook = 75,
        engineMatchWhiteBook = 76,
        engineMatchDatabase = 77,
        engineMatchBlackElo = 78,
        engineMatchWhiteElo = 79,
        engineMatchEvaluation = 80,
        engineMatchGames = 81,
        engineMatchGamesPly = 82,
        engineMatchGamesStart = 83,
        engineMatchBlackEloLimit = 84,
        engineMatchWhiteEloLimit = 85,
        engineMatchMode = 86,
        engineMatchBlackPonder = 87,
        engineMatchWhitePonder = 88,
        engineMatchSaveClock = 89,
        engineMatchSwitchColors = 90,
        engineMatchTime = 91,
        engineMatchTitle = 92,
        boardGuessMove = 93,
        boardShowMoveQuality = 94,
        advancedOnlineInformation = 95,
        advancedOverwriteEco = 96,
        pathsCache = 97,
        pathsDocuments = 98,
        pathsLastRoot = 99,
        boardPieceEffect = 100,
        advancedPieceFormat = 101,
        boardPieceTheme = 102,
        gamePlayBook = 103,
        gamePlayZerez960 = 104,
        gamePlayCoach = 105,
        gamePlayColor = 106,
        gamePlayElo = 107,
        gamePlayEngine = 108,
        gamePlayBoardFlip = 109,
        gamePlayGame = 110,
        gamePlayHuman = 111,
        gamePlayLimit = 112,
        gamePlayOpening = 113,
        gamePlayPondering = 114,
        gamePlayStartPosition = 115,
        gamePlayRatedGame = 116,
        gamePlaySaveClock = 117,
        gamePlaySaveGame = 118,
        gamePlayTimeControl = 119,
        gamePlayTimeEnabled = 120,
        tournamentMode = 121,
        gamePlayUserName = 122,
        advancedPrintFontFamily = 123,
        advancedPrintFontSize = 124,
        quitting = 125,
        recentFileList = 126,
        advancedReplayAnimationSpeed = 127,
        advancedReplayDelay = 128,
        sessionCurrentFile = 129,
        sessionFiles = 130,
        positionSearchBishops = 131,
        searchHistory = 132,
        positionSearchIgnoreColors = 133,
        positionSearchFuzzyPawns = 134,
        positionSearchMode = 135,
        positionSearchOptionalPieces = 136,
        positionSearchFen = 137,
        positionSearchVariations = 138,
        boardShowBestMove = 139,
        boardShowLastMove = 140,
        boardShowVariations = 141,
        // Holds a SkipState. The constructor reads it to choose between stored values and
        // defaults, and saveSettings() reads it to choose what to write.
        advancedSkipConfiguration = 142,
        soundEffects = 143,
        enginesSyzygyPath = 144,
        enginesTablebaseCache = 145,
        enginesTablebasePath = 146,
        geometryToolbarEnabled = 147,
        eboardBluetoothBoard = 148,
    };

    // The states of "Advanced/skipConfiguration".
    enum SkipState { NormalRun = 0, DefaultsNextRun = 1, DiscardAtQuit = 2, DefaultsThisRun = 3 };

    // Loads everything before returning, so values can be read straight away.
    explicit Configuration(QObject *parent = nullptr);

    // What this writes depends on the skip state: the table, nothing but the state, or an emptied
    // store.
    void saveSettings() override;
    // Already called by the constructor; another call can shift the analysis mode a second time
    // while the recorded last version is still 201902 or lower.
    void migrateSettings();
    // Resets the values in use now, and from then on saveSettings() leaves the table unsaved for
    // this run.
    void skipSettings();
    // Saves the current settings as a side effect and replaces any file at path.
    void exportSettings(const QString &path);

    // Gives a full locale name or just its language part, so callers must accept both "pt_BR" and
    // "pt".
    QString languageCode() const;
    // Hands out the member itself; changes made through it enter the table when saveSettings()
    // runs.
    RecentFiles &recentFiles() { return m_recentFiles; }

    // Values outside the key table, written to the store immediately whatever the skip state,
    // though DiscardAtQuit still wipes them on saving.
    QVariant localValue(const QString &name, const QVariant &defaultValue = QVariant());
    void setLocalValue(const QString &name, const QVariant &value);
    void removeLocalValue(const QString &name);

    QStringList modified() const;

    QMap<QString, QStringList> extraTags() const;
    // Replaces the whole stored set, so pass every tag to be kept and not just the new ones. It is
    // const because only the store behind the pointer changes.
    void setExtraTags(const QMap<QString, QStringList> &tags) const;

    // Stored names that never leave the store through an export, and the test behind it.
    static const QStringList &secretKeys();
    static bool isSecretKey(const QString &name);

protected:
    // The two hooks through which table values reach the store; a name that is not stored yields
    // defaultValue.
    QVariant readValue(const QString &name, const QVariant &defaultValue) const override;
    void writeValue(const QString &name, const QVariant &value) override;

private:
    // Starts by clearing the table, so any values held there must be restored afterwards.
    void addKeys();

    // Owned through QObject parenting, so there is no delete. Its array and group state is shared
    // by every method using it.
    QSettings *m_settings;
    // Working copy of the list; the recentFileList entry in the table is only refreshed on saving.
    RecentFiles m_recentFiles;
    QString m_extraTagsArray;
};
