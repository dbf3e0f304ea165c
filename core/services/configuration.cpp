/*
 * Keeps the application's settings in a table of numbered keys with defaults and moves them to and
 * from a QSettings store. Construction fills the table, loads the stored values, settles the skip
 * state, migrates, and hands the recent files to their own object. On the way back, saveSettings()
 * lets the skip state decide whether the table is written, the store is emptied or only the state
 * itself is reset. Local values and extra tags bypass the table and go straight to the same store,
 * which the export then copies without the secret names.
 */
#include "configuration.h"

#include "os.h"
#include "paths.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSettings>
#include <QSize>

namespace {

// Array name shared by extraTags() and setExtraTags(); changing it would orphan the tags already
// stored.
const char *const extraTagsName = "ExtraTags";
// Last version whose analysis mode still gets shifted; the comparison includes 201902 itself.
const int modeShiftVersion = 201902;

} // namespace

Configuration::Configuration(QObject *parent)
    : AbstractConfiguration(parent)
    , m_settings(new QSettings(this))
    , m_extraTagsArray(QLatin1String(extraTagsName))
{
    // With fallbacks on, a missing key would be looked up in organization-wide and system-wide
    // settings too, and allKeys() would hand those entries to the export.
    m_settings->setFallbacksEnabled(false);
    // The table must exist before values are restored into it. Both calls belong in this
    // constructor, not the base's: while the base is being built, a virtual call cannot reach
    // readValue() here.
    addKeys();
    restoreSettings();
    // A request for defaults made in the previous run is honoured once: 1 becomes 3, which also
    // keeps saveSettings() from writing the defaults over the stored values.
    if (intValue(advancedSkipConfiguration) == DefaultsNextRun) {
        resetDefaults();
        setValue(advancedSkipConfiguration, int(DefaultsThisRun));
    } else {
        // Any other stored state, including DiscardAtQuit, falls back to NormalRun, so a discard
        // only takes effect in the run that asked for it.
        setValue(advancedSkipConfiguration, int(NormalRun));
    }
    // Runs after the reset above, so a run on defaults has mode 0 and is left unshifted.
    migrateSettings();
    // Comes last because it reads the table: after a reset the list is the empty default.
    m_recentFiles.restoreSettings(list(recentFileList));
}

// Registers each key with its stored name and default. The stored name is what finds the value
// again in the store, so renaming one abandons what users have saved. Read-only keys are given no
// stored name at all.
void Configuration::addKeys()
{
    clear();
    const QStringList none;
    // QVariant has no constructor for QList<quint8>, hence fromValue().
    const QVariant noSquares = QVariant::fromValue(QList<quint8>());
    add(analysisAutostart, "Analysis/autostart", 2);
    add(analysisEngine, "Analysis/engine", QString());
    add(analysisLines, "Analysis/lines", 1);
    add(analysisMode, "Analysis/mode", 0);
    add(analysisTimeLimit, "Analysis/timeLimit", 0);
    add(geometryShowTabBar, "Geometry/showTabBar", false);
    add(analysisColor, "Analysis/color", 2);
    add(analysisDepth, "Analysis/depth", 15);
    add(analysisAnnotationEngine, "Analysis/annotationEngine", 0);
    add(analysisFormat, "Analysis/format", 0);
    add(analysisGameTime, "Analysis/gameTime", 5);
    add(analysisMoves, "Analysis/moves", 0);
    add(analysisMovesRange, "Analysis/movesRange", QStringLiteral("15-200"));
    add(analysisOverwrite, "Analysis/overwrite", false);
    add(analysisShowInaccuracies, "Analysis/showInaccuracies", true);
    add(analysisStoreAll, "Analysis/storeAll", false);
    add(analysisTime, "Analysis/time", 5);
    add(analysisTimeMode, "Analysis/timeMode", 0);
    add(boardBlindMode, "Board/blindMode", 0);
    add(boardShowCoordinates, "Board/showCoordinates", true);
    add(boardFlipPlayers, "Board/flipPlayers", none);
    add(boardShowFrame, "Board/showFrame", false);
    add(boardMaterialBalance, "Board/materialBalance", true);
    add(boardBoardTheme, "Board/boardTheme", QStringLiteral("Light wood"));
    add(bookCurrent, "Book/current", QString());
    add(bookFilenames, "Book/filenames", none);
    add(boardBestMoveColor, "Board/bestMoveColor", QStringLiteral("#ffffff"));
    add(boardDarkColor, "Board/darkColor", QStringLiteral("#a0a0a0"));
    add(boardEngineMove, "Board/engineMove", QStringLiteral("#000080"));
    add(boardFrameColor, "Board/frameColor", QStringLiteral("#000000"));
    add(gameViewCommentColor, "GameView/commentColor", QStringLiteral("#008431"));
    add(gameViewCommentColorDark, "GameView/commentColorDark", QStringLiteral("#bfdfbf"));
    add(gameViewMainlineColor, "GameView/mainlineColor", QStringLiteral("#000000"));
    add(gameViewMainlineColorDark, "GameView/mainlineColorDark", QStringLiteral("#ffffff"));
    add(gameViewNagColor, "GameView/nagColor", QStringLiteral("#ff0000"));
    add(gameViewNagColorDark, "GameView/nagColorDark", QStringLiteral("#d36550"));
    add(gameViewVariationColor, "GameView/variationColor", QStringLiteral("#0939a0"));
    add(gameViewVariationColorDark, "GameView/variationColorDark", QStringLiteral("#5e99e0"));
    add(boardHighlightColor, "Board/highlightColor", QStringLiteral("#ffff00"));
    add(boardLightColor, "Board/lightColor", QStringLiteral("#d0d0d0"));
    add(copyImageCoordinates, "Copy/imageCoordinates", false);
    add(copyImageWidth, "Copy/imageWidth", 600);
    add(eboardLastSeen, "Eboard/lastSeen", QDateTime());
    add(enginesHash, "Engines/hash", 128);
    addReadonly(engineLogging, false);
    add(engineMatchAdvantage, "EngineMatch/advantage", 100);
    add(evaluationEasyWin, "Evaluation/easyWin", 500);
    add(evaluationEdge, "Evaluation/edge", 25);
    add(evaluationRating, "Evaluation/rating", 2400);
    add(evaluationWin, "Evaluation/win", 300);
    add(exportAuthor, "Export/author", QString());
    add(exportDiagramSize, "Export/diagramSize", 2);
    add(exportFormat, "Export/format", 0);
    add(exportPieceFormat, "Export/pieceFormat", 0);
    add(exportTitle, "Export/title", QString());
    add(advancedGameFontFamily, "Advanced/gameFontFamily", QString());
    add(advancedGameFontSize, "Advanced/gameFontSize", 0);
    add(gameViewColumnView, "GameView/columnView", false);
    add(geometryGameList, "Geometry/gameList", QSize(200, 150));
    // The capital in "Language" is part of the stored name; QSettings keys are case-sensitive on
    // some platforms, so respelling it could lose the value.
    add(advancedLanguage, "Advanced/Language", QString());
    // A null QDate lets isNull() tell a cleanup that was never recorded from a real date.
    add(recentEngineCacheCleanup, "Recent/engineCacheCleanup", QDate());
    add(recentHistoryCleanup, "Recent/historyCleanup", QDate());
    add(recentIndexCleanup, "Recent/indexCleanup", QDate());
    add(recentCurrentFile, "Recent/currentFile", QString());
    add(recentTorvexVersion, "Recent/torvexVersion", 14000);
    add(recentSession, "Recent/Session", none);
    add(recentQuitDate, "Recent/quitDate", QDateTime());
    add(recentStartDate, "Recent/startDate", QDateTime());
    // The default 0 makes a store without this entry count as older than modeShiftVersion, so
    // migrateSettings() treats its values as old.
    add(advancedLastVersionRun, "Advanced/lastVersionRun", 0);
    add(liveHistory, "Live/history", none);
    add(logFilter, "Log/filter", QString());
    addReadonly(lowerEnginePriority, true);
    // QSize(-1, -1) is Qt's invalid size, so isValid() tells whether a real size was ever stored.
    add(geometryMainWindow, "Geometry/mainWindow", QSize(-1, -1));
    add(engineMatchAdjudication, "EngineMatch/adjudication", true);
    add(engineMatchBlackBook, "EngineMatch/blackBook", QStringLiteral("internal:"));
    add(engineMatchWhiteBook, "EngineMatch/whiteBook", QStringLiteral("internal:"));
    add(engineMatchDatabase, "EngineMatch/database", QString());
    add(engineMatchBlackElo, "EngineMatch/blackElo", 0);
    add(engineMatchWhiteElo, "EngineMatch/whiteElo", 0);
    add(engineMatchEvaluation, "EngineMatch/evaluation", 1);
    add(engineMatchGames, "EngineMatch/games", 10);
    add(engineMatchGamesPly, "EngineMatch/gamesPly", 0);
    add(engineMatchGamesStart, "EngineMatch/gamesStart", 1);
    add(engineMatchBlackEloLimit, "EngineMatch/blackEloLimit", false);
    add(engineMatchWhiteEloLimit, "EngineMatch/whiteEloLimit", false);
    add(engineMatchMode, "EngineMatch/mode", 0);
    add(engineMatchBlackPonder, "EngineMatch/blackPonder", false);
    add(engineMatchWhitePonder, "EngineMatch/whitePonder", false);
    add(engineMatchSaveClock, "EngineMatch/saveClock", false);
    add(engineMatchSwitchColors, "EngineMatch/switchColors", true);
    // Five minutes a game: the time-control text counts seconds, and the editor shows whole minutes.
    add(engineMatchTime, "EngineMatch/time", QStringLiteral("300"));
    add(engineMatchTitle, "EngineMatch/title", QString());
    add(boardGuessMove, "Board/guessMove", 2);
    add(boardShowMoveQuality, "Board/showMoveQuality", 2);
    add(advancedOnlineInformation, "Advanced/onlineInformation", true);
    add(advancedOverwriteEco, "Advanced/overwriteEco", true);
    add(pathsCache, "Paths/cache", QString());
    add(pathsDocuments, "Paths/documents", QString());
    add(pathsLastRoot, "Paths/lastRoot", QString());
    add(boardPieceEffect, "Board/pieceEffect", 0);
    add(advancedPieceFormat, "Advanced/pieceFormat", 0);
    add(boardPieceTheme, "Board/pieceTheme", QStringLiteral("Alpha"));
    add(gamePlayBook, "GamePlay/book", QStringLiteral("internal:"));
    add(gamePlayZerez960, "GamePlay/zerez960", 0);
    add(gamePlayCoach, "GamePlay/coach", true);
    add(gamePlayColor, "GamePlay/color", 2);
    add(gamePlayElo, "GamePlay/elo", 1600);
    add(gamePlayEngine, "GamePlay/engine", QString());
    add(gamePlayBoardFlip, "GamePlay/boardFlip", false);
    add(gamePlayGame, "GamePlay/game", QString());
    add(gamePlayHuman, "GamePlay/human", 0);
    add(gamePlayLimit, "GamePlay/limit", 0);
    add(gamePlayOpening, "GamePlay/opening", 0);
    add(gamePlayPondering, "GamePlay/pondering", false);
    add(gamePlayStartPosition, "GamePlay/startPosition", 0);
    add(gamePlayRatedGame, "GamePlay/ratedGame", true);
    add(gamePlaySaveClock, "GamePlay/saveClock", false);
    add(gamePlaySaveGame, "GamePlay/saveGame", true);
    add(gamePlayTimeControl, "GamePlay/timeControl", QStringLiteral("300"));
    add(gamePlayTimeEnabled, "GamePlay/timeEnabled", true);
    addReadonly(tournamentMode, false);
    add(gamePlayUserName, "GamePlay/userName", QString());
    // This default is asked of the platform when the table is built, so modified() compares
    // against the current machine's font.
    add(advancedPrintFontFamily, "Advanced/printFontFamily", OS::printFont());
    add(advancedPrintFontSize, "Advanced/printFontSize", 0);
    addReadonly(quitting, false);
    add(recentFileList, "Recent/Files", none);
    add(advancedReplayAnimationSpeed, "Advanced/replayAnimationSpeed", 50);
    add(advancedReplayDelay, "Advanced/replayDelay", 1);
    addReadonly(sessionCurrentFile, QString());
    addReadonly(sessionFiles, none);
    addReadonly(positionSearchBishops, 0);
    add(searchHistory, "Search/history", none);
    addReadonly(positionSearchIgnoreColors, false);
    addReadonly(positionSearchFuzzyPawns, noSquares);
    addReadonly(positionSearchMode, 0);
    addReadonly(positionSearchOptionalPieces, noSquares);
    addReadonly(positionSearchFen, QString());
    addReadonly(positionSearchVariations, false);
    add(boardShowBestMove, "Board/showBestMove", true);
    add(boardShowLastMove, "Board/showLastMove", false);
    add(boardShowVariations, "Board/showVariations", false);
    // The default 0 is NormalRun, so a fresh store starts and saves in the ordinary way.
    add(advancedSkipConfiguration, "Advanced/skipConfiguration", 0);
    add(soundEffects, "Sound/effects", 2);
    add(enginesSyzygyPath, "Engines/syzygyPath", QString());
    add(enginesTablebaseCache, "Engines/tablebaseCache", 32);
    add(enginesTablebasePath, "Engines/tablebasePath", QString());
    add(geometryToolbarEnabled, "Geometry/toolbarEnabled", true);
    // The Bluetooth board connected last: the only one a discovery at start-up connects to.
    add(eboardBluetoothBoard, "Eboard/bluetoothBoard", QString());
}

QVariant Configuration::readValue(const QString &name, const QVariant &defaultValue) const
{
    return m_settings->value(name, defaultValue);
}

void Configuration::writeValue(const QString &name, const QVariant &value)
{
    m_settings->setValue(name, value);
}

// Moves analysis modes above 0 up by one for stores last run at version 201902 or earlier: a
// stored 2 becomes 3, while 0 stays. Nothing here records that the shift was done; it repeats on
// each call until advancedLastVersionRun holds a higher number.
void Configuration::migrateSettings()
{
    if (intValue(advancedLastVersionRun) <= modeShiftVersion && intValue(analysisMode) > 0)
        setValue(analysisMode, intValue(analysisMode) + 1);
}

// Switches the running application to defaults at once. The state must be set after
// resetDefaults(), which would otherwise put it back to its own default.
void Configuration::skipSettings()
{
    resetDefaults();
    setValue(advancedSkipConfiguration, int(DefaultsThisRun));
}

void Configuration::saveSettings()
{
    // The recent files and the document root live outside the table, so they are copied in before
    // the switch for the base class to save.
    setValue(recentFileList, m_recentFiles.saveSettings());
    setValue(pathsLastRoot, Paths::documentRoot());
    switch (intValue(advancedSkipConfiguration)) {
    case NormalRun:
    // Saved like a normal run, because the constructor can only see the request at the next start
    // if the 1 reaches the store.
    case DefaultsNextRun:
        AbstractConfiguration::saveSettings();
        break;
    case DiscardAtQuit:
        // Empties the whole store, extra tags and local values included, so the next start finds
        // nothing but defaults.
        m_settings->clear();
        break;
    case DefaultsThisRun:
        // Writes the state directly and skips the base class's save, so the defaults in the table
        // do not replace the user's stored values. The next start then reads 0 and loads those
        // values as usual.
        writeValue(key(advancedSkipConfiguration), int(NormalRun));
        break;
    default:
        break;
    }
    // Flushes to disk now instead of waiting for the event loop or the destructor, and reports
    // nothing if the write fails.
    m_settings->sync();
}

const QStringList &Configuration::secretKeys()
{
    // Nothing secret is stored today; a setting that ever holds a password or a
    // session token goes here (or is caught by its name below) so that an exported
    // "settings.ini" attached to a problem report cannot carry it.
    static const QStringList keys {
        QStringLiteral("Network/proxyPassword"),
        QStringLiteral("Server/password"),
        QStringLiteral("Server/session"),
    };
    return keys;
}

// A name is secret if it is listed exactly or contains one of the words anywhere, in any case:
// "Server/accessToken" is caught by "token", whereas "Server/session" matches no word and depends
// on the list.
bool Configuration::isSecretKey(const QString &name)
{
    static const QRegularExpression secretWords(
        QStringLiteral("password|passwd|secret|token|credential"), QRegularExpression::CaseInsensitiveOption);
    return secretKeys().contains(name) || secretWords.match(name).hasMatch();
}

void Configuration::exportSettings(const QString &path)
{
    // The copy below reads the store and not the table, so changes made in this run have to be
    // saved first.
    saveSettings();
    // QSettings would merge into an existing file and keep its old keys, so the target is removed
    // first.
    if (QFile::exists(path))
        QFile::remove(path);
    QSettings exported(path, QSettings::IniFormat);
    exported.setFallbacksEnabled(false);
    // Lets through names with a capitalised group and a key, such as "Board/showFrame" or
    // "ExtraTags/1/tag"; a name without a group, or with a lower-case one, is left out.
    static const QRegularExpression grouped(QStringLiteral("^[A-Z][a-z]\\w*/\\w.*"));
    const QStringList names = m_settings->allKeys();
    for (const QString &name : names)
        if (grouped.match(name).hasMatch() && !isSecretKey(name))
            exported.setValue(name, m_settings->value(name));
    exported.sync();
}

// The user's choice wins unchecked. Otherwise the system locale is used in full if a translation
// exists under that name, and by its first two letters if not: "de_AT" without its own file gives
// "de".
QString Configuration::languageCode() const
{
    const QString chosen = textValue(advancedLanguage);
    if (!chosen.isEmpty())
        return chosen;
    const QLocale system = QLocale::system();
    const QString name = system.name();
    if (QFile::exists(QStringLiteral(":i18n/%1.qm").arg(name)))
        return name;
    return name.size() <= 2 ? name : name.left(2);
}

// The local calls address the store by name without consulting the table. They suit names that
// have no key; writing a table entry's name this way would leave the table's own value unaware of
// it.
QVariant Configuration::localValue(const QString &name, const QVariant &defaultValue)
{
    return m_settings->value(name, defaultValue);
}

void Configuration::setLocalValue(const QString &name, const QVariant &value)
{
    m_settings->setValue(name, value);
}

void Configuration::removeLocalValue(const QString &name)
{
    m_settings->remove(name);
}

// Lists the settings that differ from their defaults, sorted by name, each line already ending in
// a newline. Values are compared as text, so a type without a string form, such as QSize, reads as
// empty on both sides and is not listed.
QStringList Configuration::modified() const
{
    QStringList lines;
    const QString mainWindow = key(geometryMainWindow);
    for (int k = 0; k < size(); ++k) {
        const QString name = key(k);
        // Number 24 has no entry and read-only keys have no stored name, so unnamed positions are
        // passed over.
        if (name.isEmpty() || name == mainWindow)
            continue;
        const QString current = value(k).toString();
        if (current != defaultValue(k).toString())
            lines << QStringLiteral("%1 = %2\n").arg(name, current);
    }
    lines.sort();
    return lines;
}

QMap<QString, QStringList> Configuration::extraTags() const
{
    QMap<QString, QStringList> tags;
    const int count = m_settings->beginReadArray(m_extraTagsArray);
    for (int i = 0; i < count; ++i) {
        // QSettings counts from 0 here but stores from 1, so index 0 reads "ExtraTags/1/tag". If a
        // tag occurs twice, the later entry replaces the earlier one.
        m_settings->setArrayIndex(i);
        tags.insert(m_settings->value(QStringLiteral("tag")).toString(),
            m_settings->value(QStringLiteral("values")).toStringList());
    }
    // Every beginReadArray() needs its endArray(): until then the array's name is prefixed to
    // every key used on the shared m_settings.
    m_settings->endArray();
    return tags;
}

void Configuration::setExtraTags(const QMap<QString, QStringList> &tags) const
{
    // Clears the old array first. Going from three tags to one would otherwise leave the entries
    // numbered 2 and 3 behind in the store, where the export would still copy them.
    m_settings->remove(m_extraTagsArray);
    m_settings->beginWriteArray(m_extraTagsArray);
    int index = 0;
    for (auto it = tags.cbegin(); it != tags.cend(); ++it) {
        m_settings->setArrayIndex(index++);
        m_settings->setValue(QStringLiteral("tag"), it.key());
        m_settings->setValue(QStringLiteral("values"), it.value());
    }
    // Also stores the array's size, which extraTags() gets back as its count; an empty map stores
    // 0.
    m_settings->endArray();
}
