// The few things the application asks of the operating system, kept in one place
// so that the rest of the code stays free of platform calls. This is the Linux
// implementation.
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QObject;
class QProcess;

class OS
{
public:
    enum Feature {
        EpubBooks = 1, // packed by the program's own zip writer, so always there
        AlwaysAvailable = 2,
    };

    static qint64 physicalMemory();
    static qint64 freeMemory();
    static QString userAgent();
    static QString osUrlPart();
    static bool preventSleep(bool on);
    static void lowerPriority(QProcess *process);
    static void initialize();
    static QString zip();
    static QString executableSuffix();
    static int availableThreads();
    static QChar pathSeparator();
    static QString printFont();
    static bool isSupported(Feature feature);

    // Parses the text of /proc/meminfo; kept apart so that it can be checked on fixed input.
    static qint64 freeMemoryFromMeminfo(const QByteArray &meminfo);

    // The niceness increment applied to engine processes.
    static constexpr int loweredPriorityIncrement = 10;

    // How many sleep requests are held; the inhibitor lives while this is above 0.
    static int sleepRequests();

    // Test hooks: fixed answers in place of the machine's; an empty function restores them.
    static void setPhysicalMemoryLookup(std::function<qint64()> lookup);
    static void setSupportLookup(std::function<bool(Feature)> lookup);
};

// Keeps the machine from idle sleep while it lives: a logind "sleep:idle"
// inhibitor lock, held as the file descriptor that logind hands out.
class AppNap
{
public:
    AppNap();
    ~AppNap();
    AppNap(const AppNap &) = delete;
    AppNap &operator=(const AppNap &) = delete;

    bool isHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Plays one sound file through a system player, without waiting.
class PlaySound
{
public:
    // Starts the player for the file, as a child of parent that goes when it ends; false when no
    // player is found or the file does not exist. When the player cannot start or ends with a
    // failure (no sound device, say), failed gets the player's reason.
    static bool play(const QString &path, QObject *parent, const std::function<void(const QString &reason)> &failed);

    // The player program and the arguments that go before the file. An empty program
    // means the first of the known players found in the system folders.
    static void setPlayer(const QString &program, const QStringList &arguments = {});
    static QString player();

private:
    static QStringList playerArguments();
};
