// The Qt application object of a whole test program, made before the first test and removed
// after the last, with a private runtime folder so that Qt's standard locations stay quiet; and
// waiting on its event loop.
// Register it once per program:
//   testing::AddGlobalTestEnvironment(new ApplicationEnvironment<QCoreApplication>("name", setUp));
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <sys/stat.h>

template<class Application>
class ApplicationEnvironment : public testing::Environment
{
public:
    // `setUp` runs once the application exists (services to install, tables to build).
    explicit ApplicationEnvironment(const char *name, std::function<void()> setUp = {})
        : m_name(name)
        , m_setUp(std::move(setUp))
    { }

    void SetUp() override
    {
        m_runtime = std::make_unique<QTemporaryDir>();
        chmod(m_runtime->path().toLocal8Bit().constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", m_runtime->path().toLocal8Bit());
        m_argv[0] = m_name.data();
        m_application = std::make_unique<Application>(m_argc, m_argv);
        if (m_setUp)
            m_setUp();
    }

    void TearDown() override
    {
        m_application.reset();
        m_runtime.reset();
    }

private:
    QByteArray m_name;
    std::function<void()> m_setUp;
    int m_argc = 1;
    char *m_argv[2] = {nullptr, nullptr};
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<Application> m_application;
};

// Runs the event loop until the condition holds; false when it still does not after the time-out.
inline bool processEventsUntil(const std::function<bool()> &condition, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
}
