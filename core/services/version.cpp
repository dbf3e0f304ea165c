/*
 * Derives the release stage and the text of a version from its integer, and decides whether a
 * periodic run is due.
 */
#include "version.h"

#include "configuration.h"
#include "services.h"

#include <QDate>

Version::Type Version::type() const
{
    const int stage = m_version % 100;
    if (stage == 0)
        return Stable;
    if (stage < 30)
        return Alpha;
    if (stage < 60)
        return Beta;
    return ReleaseCandidate;
}

QString Version::text() const
{
    const QString minor = revision() == 0 ? QString::number(minorNumber())
                                          : QStringLiteral("%1.%2").arg(minorNumber()).arg(revision());
    if (build() == 0)
        return QStringLiteral("%1.%2").arg(majorNumber()).arg(minor);
    // Indexed by Type, so the order must follow that enum.
    static const char *const stages[] = {"", "alpha", "beta", "RC"};
    return QStringLiteral("%1.%2 %3 %4")
        .arg(QString::number(majorNumber()), minor, QLatin1String(stages[type()]), QString::number(build()));
}

PeriodicRun::PeriodicRun(int key, int days)
{
    Configuration *configuration = Services::configuration();
    const QDate last = configuration->value(key).toDate();
    const QDate today = QDate::currentDate();
    // A missing date counts as due. Today is stored at once, before the caller has done the work.
    m_due = !last.isValid() || last.daysTo(today) >= days;
    if (m_due)
        configuration->setValue(key, today);
}
