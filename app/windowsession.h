// The main window's bookkeeping between runs: the open databases as the session the next start
// restores (and where a restored tab goes), the notice of a run that did not end cleanly, the
// settings adapted after an upgrade or a moved document folder, and the clean-ups due at quit.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

class ZerezTab;
class ZerezTabWidget;

class WindowSession
{
    Q_DECLARE_TR_FUNCTIONS(WindowSession)

public:
    explicit WindowSession(ZerezTabWidget *tabs);

    // At start, before anything reads the settings: the migrations for settings of an older
    // version and for a moved document folder; then the version of this run is stored.
    void migrate();
    void migrateSettings(int lastVersion);
    void migrateDocumentRoot();

    // The files of the last run's session, which the start reopens; the one current then comes to
    // the front again, unless a file named now (the command line, the desktop) takes its place.
    QStringList beginRestore();
    void setFrontFile(const QString &path);
    // Whether a tab just added comes to the front. A restored file does only when it is the front
    // file; the work base of the start stays behind a game in play and behind the front file.
    bool bringsToFront(ZerezTab *tab, bool playing);

    // The open tabs (without the work base) and the current one, written at once.
    void save();

    // Whether the last run ended without quitting and the user, asked, wants to report it. The
    // start of this run is written at once, so that a run killed early still leaves it behind.
    bool crashReported();
    // The end of a quit: the clean-ups that are due (not while work still runs), and its date.
    void noteQuit(bool cleanUp);
    static void runPeriodicCleanups();

private:
    bool restoresInFront(ZerezTab *workBase) const;

    ZerezTabWidget *m_tabs;
};
