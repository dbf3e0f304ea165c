// The registry with stand-ins for the services whose classes live in libraries above
// this one; they record the order in which they are deleted.
#include "services.h"
#include "configuration.h"
#include "log.h"
#include "processkiller.h"
#include "resourcemonitor.h"
#include "servicestestsupport.h"

#include <QPointer>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

QStringList g_deleted;

class Recorder : public QObject
{
public:
    explicit Recorder(QString name)
        : m_name(std::move(name))
    { }
    ~Recorder() override { g_deleted << m_name; }

private:
    QString m_name;
};

} // namespace

class TorvexHelper : public Recorder
{
public:
    // One class serves as two services, so the argument picks the recorded name: PositionRequests
    // for the helper, other values for the annotator.
    explicit TorvexHelper(int requests)
        : Recorder(requests == Services::PositionRequests ? "helper" : "annotator")
        , cache(requests)
    { }
    int cache;
};

class AnalysisCache : public Recorder
{
public:
    AnalysisCache()
        : Recorder("analysisCache")
    { }
};

class NetworkManager : public Recorder
{
public:
    NetworkManager()
        : Recorder("network")
    { }
};

class OnlineServer : public Recorder
{
public:
    OnlineServer()
        : Recorder("server")
    { }
};

class Clipboard : public Recorder
{
public:
    Clipboard()
        : Recorder("clipboard")
    { }
};

namespace {

class ServicesTest : public testing::Test
{
protected:
    servicestest::TemporaryRoots roots;

    // The list outlives a single test, so leftovers of the previous one have to go first.
    void SetUp() override { g_deleted.clear(); }
};

TEST_F(ServicesTest, LogBeforeInstallationDiscardsLines)
{
    // The fixture has already installed a real Log, so this puts a discarding one in its place.
    // The cast selects the overload for AbstractLog.
    Services::add(static_cast<AbstractLog *>(new NullLog));
    Services::log()->error(LogArea::Database, "lost");
    EXPECT_TRUE(Services::log()->isEmpty());
    QPointer<AbstractLog> placeholder = Services::log();
    auto *log = new Log;
    Services::add(log);
    // add deletes the service it replaces at once, so pointers kept from an earlier
    // Services::log() dangle after it; the QPointer makes that visible.
    EXPECT_TRUE(placeholder.isNull());
    Services::log()->error(LogArea::Database, "kept");
    EXPECT_EQ(Services::log(), log);
    EXPECT_EQ(log->messages().size(), 1);
}

TEST_F(ServicesTest, ConfigurationIsMadeOnceAndReplacedOnInstallation)
{
    // This is the object the fixture installed, and asking again must return the same one.
    Configuration *first = Services::configuration();
    EXPECT_EQ(Services::configuration(), first);
    QPointer<Configuration> old = first;
    auto *replacement = new Configuration;
    Services::add(replacement);
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(Services::configuration(), replacement);
}

TEST_F(ServicesTest, ServicesOfOtherLibrariesAreMadeThroughTheirHooks)
{
    // The factories have to be set before the first access, since an accessor creates its service
    // through them. The int tells the factory whether the helper or the annotator is wanted.
    Services::setFactory<TorvexHelper>([](int cache) { return new TorvexHelper(cache); });
    Services::setFactory<AnalysisCache>([] { return new AnalysisCache; });
    Services::setFactory<NetworkManager>([] { return new NetworkManager; });
    Services::setFactory<OnlineServer>([] { return new OnlineServer; });
    Services::setFactory<Clipboard>([] { return new Clipboard; });

    TorvexHelper *helper = Services::helper();
    ASSERT_NE(helper, nullptr);
    // 0 and 1 show that helper() and annotator() passed different request kinds to the same
    // factory and keep separate objects.
    EXPECT_EQ(helper->cache, 0);
    EXPECT_EQ(Services::helper(), helper);
    EXPECT_EQ(Services::annotator()->cache, 1);
    EXPECT_NE(Services::analysisCache(), nullptr);
    EXPECT_NE(Services::network(), nullptr);
    EXPECT_NE(Services::server(), nullptr);
    EXPECT_NE(Services::clipboard(), nullptr);
    EXPECT_NE(Services::killer(), nullptr);
    EXPECT_EQ(Services::resourceMonitor(), Services::resourceMonitor());

    Services::add(new AnalysisCache);
    EXPECT_EQ(g_deleted, QStringList {"analysisCache"});
    // Helper and annotator share a type, so the annotator has its own add function. Only the old
    // annotator may go; the helper stays.
    Services::addAnnotator(new TorvexHelper(Services::GameRequests));
    EXPECT_EQ(g_deleted, (QStringList {"analysisCache", "annotator"}));
    g_deleted.clear();

    // Set just before the tear-down, to check below that the value has reached QSettings once
    // destroy() has returned.
    Services::configuration()->setValue(Configuration::analysisDepth, 31);
    QPointer<ProcessKiller> killer = Services::killer();
    Services::destroy();
    EXPECT_FALSE(Services::isActive());
    // The order is part of the contract: the server goes before the network, and the helper before
    // the annotator. The clipboard is missing because destroy() leaves it alone.
    EXPECT_EQ(g_deleted, (QStringList {"analysisCache", "server", "network", "helper", "annotator"}));
    EXPECT_TRUE(killer.isNull());
    EXPECT_EQ(QSettings().value("Analysis/depth").toInt(), 31);

    // After the tear-down a service asked for is made afresh; the clipboard lives on.
    g_deleted.clear();
    // The factories survive destroy(), so a late request still gets a service and not a null
    // pointer.
    EXPECT_NE(Services::analysisCache(), nullptr);
    EXPECT_TRUE(g_deleted.isEmpty());

    Services::add(new Clipboard);
    // Replacing the clipboard deletes the one made before destroy(), which proves that it was
    // still there.
    EXPECT_EQ(g_deleted, QStringList {"clipboard"});
}

} // namespace
