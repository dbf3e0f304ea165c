// The program QuillonPro as a child process with a home of its own and nobody to answer its
// boxes (its build QuillonPro-scripted, where every box answers "no"); shared by the start-up
// tests and the tests on a real display.
#pragma once

#include <test_paths.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace shelltest {

class Program
{
public:
    // The platform is "offscreen", or "xcb" on the display the tests run on.
    explicit Program(const QString &home,
        const QString &executable = QString::fromStdString(testpaths::binDir()) + QStringLiteral("/QuillonPro-scripted"),
        const QString &platform = QStringLiteral("offscreen"))
        : m_executable(executable)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        QDir().mkpath(home + QStringLiteral("/run"));
        // Nothing leaves this machine: no session with the service server.
        QSettings settings(home + QStringLiteral("/.config/torvex/QuillonPro.conf"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Advanced/onlineInformation"), false);
        QFile::setPermissions(home + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_process.setProcessEnvironment(environment);
    }

    void start(const QStringList &arguments = {}) { m_process.start(m_executable, arguments); }
    // Runs to the end; the exit status as the shell sees it.
    int run(const QStringList &arguments = {})
    {
        start(arguments);
        EXPECT_TRUE(m_process.waitForFinished(60000));
        return m_process.exitCode();
    }
    QString errors() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }
    QProcess &process() { return m_process; }

private:
    QString m_executable;
    QProcess m_process;
};

} // namespace shelltest
