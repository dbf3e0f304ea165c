// The application's version as one integer with its text form, and the test whether
// a periodic clean-up is due.
#pragma once

#include <QString>

class Version
{
public:
    enum Type { Stable = 0, Alpha = 1, Beta = 2, ReleaseCandidate = 3 };

    static constexpr int current = 205000;

    Version()
        : m_version(current)
    { }
    explicit Version(int version)
        : m_version(version)
    { }

    int version() const { return m_version; }
    int majorNumber() const { return (m_version + 99) / 100000 - 1; }
    int minorNumber() const { return ((m_version + 99) % 100000) / 1000; }
    int revision() const { return ((m_version + 99) % 1000) / 100; }
    int build() const { return (m_version % 100) % 30; }
    Type type() const;
    bool isStable() const { return build() == 0; }
    QString text() const;

private:
    int m_version;
};

// Due once every given number of days; the date of the last run is kept in a date setting.
class PeriodicRun
{
public:
    PeriodicRun(int key, int days);
    explicit operator bool() const { return m_due; }

private:
    bool m_due = false;
};
