// The database tab over a live relay: downloads the source again while a game is unfinished,
// merges what arrived, stars the games that changed, reloads the current game at the move the
// user follows, and keeps the user's own moves out of the relayed main line.
#pragma once

#include "databasezereztab.h"

#include <QPixmap>
#include <QUrl>

class Downloader;
class LiveFilterModel;
class LiveRelay;
class QTimer;

class LiveDatabaseZerezTab : public DatabaseZerezTab
{
    Q_OBJECT

public:
    LiveDatabaseZerezTab(Database *database, const QUrl &source, QWidget *parent = nullptr);

    int mode() const override { return LiveMode; }
    bool queryClose(CloseReason reason) override;
    void saveSettings() override;
    void handleAction(const Action &action) override;

    void reloadFile();
    void fileReloaded();
    void scheduleReload();
    void liveDatabaseInformation();
    // The star beside a changed game: the shipped picture squeezed to a square of that side.
    static QPixmap starPicture(int side);
    // The period between downloads in milliseconds (tests shorten it).
    int reloadPeriod() const { return m_period; }
    void setReloadPeriod(int milliseconds);
    QTimer *reloadTimer() const { return m_timer; }
    Downloader *downloader() const { return m_downloader; }
    LiveRelay *relay() const { return m_relay; }
    LiveFilterModel *liveModel() const { return m_model; }

public slots:
    void onBoardMoveMade(Move move, Qt::KeyboardModifiers modifiers) override;
    unsigned short currentPosition(int game) const override;

private:
    QUrl m_source;
    Downloader *m_downloader;
    LiveRelay *m_relay;
    LiveFilterModel *m_model;
    QTimer *m_timer;
    int m_period = 60000;
    // The shortest period a press with Alt may set.
    int m_shortestPeriod = 15000;
};
