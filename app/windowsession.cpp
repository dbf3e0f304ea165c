/*
 * Carries the open files, the front file and the start and quit dates from one run to the next,
 * all through the Configuration store. migrate brings settings and stored paths of earlier
 * versions up to date. beginRestore copies the remembered session into working keys; as each file
 * opens, bringsToFront strikes it off that list and decides whether its tab takes the front. save
 * writes the tabs back as the next session. crashReported stamps the start and noteQuit the quit,
 * so a start later than the last quit tells of a run that did not end normally.
 */
#include "windowsession.h"

#include "shellmessages.h"
#include "zereztabwidget.h"

#include <analysiscache.h>
#include <configuration.h>
#include <enginedata.h>
#include <enginelist.h>
#include <indexfile.h>
#include <paths.h>
#include <services.h>
#include <sessions.h>
#include <version.h>
#include <zereztab.h>

#include <QDateTime>
#include <QDir>
#include <QFile>

namespace {

Configuration *settings()
{
    return Services::configuration();
}

} // namespace

WindowSession::WindowSession(ZerezTabWidget *tabs)
    : m_tabs(tabs)
{ }

// The old version is read before the current one is written over it, so the version steps run once
// per upgrade. The folder check does not depend on the version and is made on each call.
void WindowSession::migrate()
{
    Configuration *c = settings();
    // A store that was never run holds 0 and migrates like the oldest one (its Zerez960 choice
    // becomes "Random").
    const int lastVersion = c->intValue(Configuration::advancedLastVersionRun);
    if (lastVersion < Version::current)
        migrateSettings(lastVersion);
    c->setValue(Configuration::advancedLastVersionRun, Version::current);
    const QString oldRoot = Paths::oldDocumentRoot();
    if (!oldRoot.isEmpty() && oldRoot != Paths::documentRoot())
        migrateDocumentRoot();
}

// The steps add up: a store of version 202000 goes through both, one of 203000 through the second
// only, and one of 204021 through neither.
void WindowSession::migrateSettings(int lastVersion)
{
    const QString cache = Paths::cacheDirectory();
    if (lastVersion <= 202999)
        QFile::remove(QDir(cache).filePath(QStringLiteral("analysis.cache")));
    if (lastVersion <= 204020) {
        QFile::remove(QDir(cache).filePath(QStringLiteral("engine.cache")));
        // Moves the stored choice down by one: 1 becomes 0, and 0 becomes -1. It must not run
        // twice on one store, which the version written by migrate prevents.
        settings()->setValue(Configuration::gamePlayZerez960, settings()->intValue(Configuration::gamePlayZerez960) - 1);
    }
}

// Rewrites paths under the old folder in three places: the engine list, the saved sessions and the
// recent files. An empty result from movedFilename means that the path stays as it is.
void WindowSession::migrateDocumentRoot()
{
    const QString oldRoot = Paths::oldDocumentRoot();
    const QString newRoot = Paths::documentRoot();
    EngineList engines;
    engines.restore(EngineList::settingsGroup);
    for (EngineData &engine : engines) {
        const QString moved = Paths::movedFilename(oldRoot, newRoot, engine.executable());
        if (!moved.isEmpty()) {
            engine.setExecutable(moved);
            engine.save();
        }
    }
    Sessions sessions;
    for (const QString &file : sessions.filenames()) {
        const QString moved = Paths::movedFilename(oldRoot, newRoot, file);
        if (!moved.isEmpty())
            sessions.updateFilename(file, moved);
    }
    QStringList recent = settings()->list(Configuration::recentFileList);
    bool changed = false;
    for (QString &entry : recent) {
        // An entry is a list of fields with the path first: "old/a;x;y" becomes "new/a;x;y". split
        // gives at least one field even for an empty entry, so first() holds.
        QStringList fields = entry.split(QLatin1Char(';'));
        const QString moved = Paths::movedFilename(oldRoot, newRoot, fields.first());
        if (moved.isEmpty())
            continue;
        fields[0] = moved;
        entry = fields.join(QLatin1Char(';'));
        changed = true;
    }
    if (changed) {
        settings()->setValue(Configuration::recentFileList, recent);
        // The recent files object is reloaded along with the stored list, so that it does not go
        // on with the old paths.
        settings()->recentFiles().restoreSettings(recent);
    }
}

// The working copy shrinks as the files open, while the remembered session itself stays whole
// until save replaces it.
QStringList WindowSession::beginRestore()
{
    const QStringList files = settings()->list(Configuration::recentSession);
    settings()->setValue(Configuration::sessionFiles, files);
    settings()->setValue(Configuration::sessionCurrentFile, settings()->textValue(Configuration::recentCurrentFile));
    return files;
}

// Stored in canonical form because bringsToFront compares it with a canonical path. It has to
// follow beginRestore, which writes the same key.
void WindowSession::setFrontFile(const QString &path)
{
    settings()->setValue(Configuration::sessionCurrentFile, Paths::canonical(path));
}

// A file of the session comes to the front only if it is the remembered one and no game is being
// played. Any other database comes to the front, except the work base, which stays behind during a
// game or when the remembered file has the better claim.
bool WindowSession::bringsToFront(ZerezTab *tab, bool playing)
{
    const QString file = Paths::canonical(tab->filename());
    QStringList restoring = settings()->list(Configuration::sessionFiles);
    if (!file.isEmpty() && restoring.contains(file)) {
        // Struck off, so opening the file again later counts as a new opening. With a and b to
        // restore and b remembered, a leaves b in the list and stays behind; b then empties the
        // list and comes to the front.
        restoring.removeOne(file);
        settings()->setValue(Configuration::sessionFiles, restoring);
        return file == settings()->textValue(Configuration::sessionCurrentFile) && !playing;
    }
    return !Paths::isSpecialDatabase(Paths::WorkBase, file) || !(playing || restoresInFront(tab));
}

bool WindowSession::restoresInFront(ZerezTab *workBase) const
{
    // Databases open in the background: the work base of the start may be done after the
    // remembered file of the session, which then stays in front.
    const QString remembered = settings()->textValue(Configuration::sessionCurrentFile);
    if (remembered.isEmpty())
        return false;
    const ZerezTab *current = m_tabs->currentTab();
    // The remembered file wins while it is still waiting to open, or once it is the current tab.
    return settings()->list(Configuration::sessionFiles).contains(remembered)
        || (current && current != workBase && Paths::canonical(current->filename()) == remembered);
}

void WindowSession::save()
{
    QStringList session;
    for (int i = 0; i < m_tabs->count(); ++i) {
        const QString file = m_tabs->tab(i)->filename();
        // Tabs without a file and the work base are not part of the session. The current file
        // below is stored without this check, so it may be one that the list does not hold.
        if (!file.isEmpty() && !Paths::isSpecialDatabase(Paths::WorkBase, file))
            session.append(file);
    }
    settings()->setValue(Configuration::recentSession, session);
    ZerezTab *current = m_tabs->currentTab();
    settings()->setValue(Configuration::recentCurrentFile, current ? current->filename() : QString());
    settings()->saveSettings();
}

bool WindowSession::crashReported()
{
    const QDateTime started = settings()->value(Configuration::recentStartDate).toDateTime();
    const QDateTime quit = settings()->value(Configuration::recentQuitDate).toDateTime();
    // A missing date is earlier than any stored one.
    const bool crashed = started.isValid() && (!quit.isValid() || started > quit);
    // The question is shown only after a crash; the result is true only when the user chooses to
    // report.
    const bool report = crashed
        && ShellMessages::question(tr("TORVEX Quillon Pro was terminated last time.\nIf you suspect this is a bug, "
                                      "please describe what happened."),
            tr("Report a bug"), tr("Ignore"), tr("Question"));
    // Written after the comparison, whatever the answer, and saved at once: should this run crash,
    // the next one finds a start later than the quit.
    settings()->setValue(Configuration::recentStartDate, QDateTime::currentDateTime());
    settings()->saveSettings();
    return report;
}

void WindowSession::noteQuit(bool cleanUp)
{
    // Work still running may use what the clean-ups remove: they wait for the next quit.
    if (cleanUp)
        runPeriodicCleanups();
    // Stamped after the clean-ups, so a crash in one of them still shows at the next start.
    settings()->setValue(Configuration::recentQuitDate, QDateTime::currentDateTime());
    settings()->saveSettings();
}

// Each periodic clean-up has its own key and interval, so one being due does not bring on the
// others.
void WindowSession::runPeriodicCleanups()
{
    if (PeriodicRun(Configuration::recentIndexCleanup, 7))
        IndexFile::removeStaleFiles();
    // Runs on every call. It is given the session last stored by save, so save has to come first
    // for the list to be up to date.
    Paths::cleanAutoconvertedFiles(settings()->list(Configuration::recentSession));
    if (PeriodicRun(Configuration::recentHistoryCleanup, 11))
        Sessions().cleanup();
    // The cache service may be absent, in which case nothing is cleared.
    if (PeriodicRun(Configuration::recentEngineCacheCleanup, 17))
        if (AnalysisCache *cache = Services::analysisCache())
            cache->clearExcept(EngineList::installedEngines());
}
