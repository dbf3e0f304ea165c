/*
 * Checks the text and the parts that Version derives from one integer, and when PeriodicRun counts
 * as due. The version cases are plain arithmetic, while the PeriodicRun test works through dates
 * kept in the shared Configuration.
 */
#include "version.h"
#include "configuration.h"
#include "services.h"
#include "servicestestsupport.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

TEST(Version, Texts)
{
    // For example 204931 ends in 31, which is beta with build 31 % 30 = 1; adding 99 gives 205030,
    // hence 1.5.
    const std::pair<int, const char *> cases[] = {
        {205000, "1.5"},
        {205100, "1.5.1"},
        {205000 - 100 + 1, "1.5 alpha 1"},
        {205000 - 100 + 31, "1.5 beta 1"},
        {205000 - 100 + 61, "1.5 RC 1"},
        {205000 - 40, "1.5"},
        {201902, "1.2 alpha 2"},
        {310000, "2.10"},
        {205000 - 100 + 95, "1.5 RC 5"},
    };
    for (const auto &[number, text] : cases)
        EXPECT_EQ(Version(number).text(), text) << number;
    EXPECT_EQ(Version().version(), 205000);
}

TEST(Version, Parts)
{
    const Version alpha(205000 - 100 + 1);
    EXPECT_EQ(alpha.majorNumber(), 1);
    EXPECT_EQ(alpha.minorNumber(), 5);
    EXPECT_EQ(alpha.revision(), 0);
    EXPECT_EQ(alpha.type(), Version::Alpha);
    EXPECT_FALSE(alpha.isStable());
    EXPECT_TRUE(Version(205000 - 40).isStable());
    // 204960 ends in 60: the type is ReleaseCandidate, yet build 60 % 30 = 0 makes it stable.
    EXPECT_EQ(Version(205000 - 40).type(), Version::ReleaseCandidate);
    EXPECT_EQ(Version(205000 - 100 + 45).type(), Version::Beta);
}

TEST(PeriodicRun, DueOncePerPeriod)
{
    servicestest::TemporaryRoots roots;
    Configuration *c = Services::configuration();
    // No date is stored yet, so the run is due, and the constructor itself records today; the
    // second object is therefore not due.
    EXPECT_TRUE(bool(PeriodicRun(Configuration::recentIndexCleanup, 7)));
    EXPECT_EQ(c->value(Configuration::recentIndexCleanup).toDate(), QDate::currentDate());
    EXPECT_FALSE(bool(PeriodicRun(Configuration::recentIndexCleanup, 7)));

    c->setValue(Configuration::recentHistoryCleanup, QDate::currentDate().addDays(-11));
    EXPECT_TRUE(bool(PeriodicRun(Configuration::recentHistoryCleanup, 11)));
    c->setValue(Configuration::recentHistoryCleanup, QDate::currentDate().addDays(-10));
    EXPECT_FALSE(bool(PeriodicRun(Configuration::recentHistoryCleanup, 11)));

    // A future date gives a negative day count: not due, and the date is left alone.
    const QDate future = QDate::currentDate().addDays(30);
    c->setValue(Configuration::recentEngineCacheCleanup, future);
    EXPECT_FALSE(bool(PeriodicRun(Configuration::recentEngineCacheCleanup, 17)));
    EXPECT_EQ(c->value(Configuration::recentEngineCacheCleanup).toDate(), future);
}

} // namespace
