// Turns SIGTERM and SIGINT into closing the main window from the event loop, so that the
// session and settings are saved as on a normal quit.
#pragma once

#include <QObject>

class QSocketNotifier;
class QWidget;

class TerminationWatch : public QObject
{
    Q_OBJECT

public:
    explicit TerminationWatch(QWidget *window);
    ~TerminationWatch() override;

private:
    static void handle(int signal);

    QSocketNotifier *m_notifier = nullptr;
    static int s_fds[2];
};
