// One Qt application object for a whole test program, made before the first test and gone after
// the last. Qt's standard locations read XDG_RUNTIME_DIR, so it gets a private folder first.
// Register it once per program:
//   testing::AddGlobalTestEnvironment(new TestApplication<QCoreApplication>("name_tests"));
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <sys/stat.h>

template<class Application>
class TestApplication : public testing::Environment
{
public:
    explicit TestApplication(const char *programName)
        : m_name(programName)
    { }

    void SetUp() override
    {
        m_runtime = std::make_unique<QTemporaryDir>();
        chmod(m_runtime->path().toLocal8Bit().constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", m_runtime->path().toLocal8Bit());
        m_argv[0] = m_name.data();
        m_application = std::make_unique<Application>(m_argc, m_argv);
        QCoreApplication::setOrganizationName(QStringLiteral("QuillonProTests"));
        QCoreApplication::setApplicationName(QStringLiteral("QuillonPro"));
    }

    void TearDown() override
    {
        m_application.reset();
        m_runtime.reset();
    }

private:
    QByteArray m_name;
    int m_argc = 1;
    char *m_argv[2] = {nullptr, nullptr};
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<Application> m_application;
};

// Processes events, deferred deletions included, until the condition holds or the time runs
// out; returns the condition.
inline bool processEventsUntil(const std::function<bool()> &condition, int timeoutMs)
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
