/*
 * Tests two combo box choosers, one for engines and one for opening books, against real settings.
 * Each fixture first stores what the widget will read (a saved engine list, or book files,
 * settings and a loopback server), and the tests then build the widget and check its entries and
 * selection. Dialogs are answered by callbacks installed through DialogRunners, so a test decides
 * what the user would have done. Settings and callbacks outlive a single test, so TearDown clears
 * what the fixture and the tests have set.
 */
#include "bookcombobox.h"
#include "dialogrunners.h"
#include "enginecombobox.h"
#include "widgetstestsupport.h"

#include <configuration.h>
#include <ctgwriter.h>
#include <enginelist.h>
#include <loopbackserviceserver.h>
#include <messagescript.h>
#include <networkmanager.h>
#include <onlineserver.h>
#include <services.h>

#include <applicationenvironment.h>

#include <QComboBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace enginewidgetstest;

namespace {

// Reads the item data rather than the visible text, because the data holds the key, such as
// "online:Main", that selects and identifies a book. The order is that of the list.
QStringList keys(const QComboBox &combo)
{
    QStringList result;
    for (int i = 0; i < combo.count(); ++i)
        result << combo.itemData(i).toString();
    return result;
}

class EngineComboBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clearEngineList();
        EngineList list;
        EngineData data;
        // The order of the two engines matters: the tests expect Stockfish at index 0 and the
        // second engine at index 1.
        data.detectEngine(stockfishPath());
        // A failed ASSERT ends SetUp, and gtest then skips the test body but still runs TearDown,
        // so no test works on a half-filled list.
        ASSERT_TRUE(data.isValid());
        list << data;
        data.detectEngine(ourEnginePath());
        ASSERT_TRUE(data.isValid());
        list << data;
        list.save(EngineList::settingsGroup);
    }
    void TearDown() override
    {
        // A callback set by a test captures that test's locals by reference, so it must not stay
        // installed after the test.
        DialogRunners::setEngineOptions({});
        clearEngineList();
    }
};

} // namespace

TEST_F(EngineComboBoxTest, UnknownLabelSelectsTheFirstEngine)
{
    EngineComboBox chooser;
    ASSERT_EQ(chooser.comboBox()->count(), 2);
    // Moves the selection to index 1 first. Without this the fallback to index 0 below could not
    // be told from a selection that never moved.
    chooser.setEngine("Deep TORVEX 15.4", EngineData());
    EXPECT_EQ(chooser.comboBox()->currentIndex(), 1);
    EngineData other;
    // The path differs from both listed engines, so the check below shows which record the chooser
    // kept: Stockfish's and not this one.
    other.setExecutable("/elsewhere/engine");
    chooser.setEngine("No such engine", other);
    EXPECT_EQ(chooser.comboBox()->currentIndex(), 0);
    EXPECT_EQ(chooser.engineData().executable(), stockfishPath()) << "the record is ignored";

    // A known label takes the given record, as a saved match restores its options.
    EngineData saved = chooser.engineData();
    saved.setOptionValue("MultiPV", 7);
    chooser.setEngine("Stockfish 15.1", saved);
    EXPECT_EQ(chooser.engineData().configuredOptionValue("MultiPV").toInt(), 7);
}

TEST_F(EngineComboBoxTest, ConfigurationsBuildOnEachOtherAndLeaveTheListAlone)
{
    // A copy of the stored list from before any change, compared with a fresh restore below to
    // show that configuring stays inside the chooser.
    EngineList before;
    before.restore(EngineList::settingsGroup);
    EngineComboBox chooser;
    chooser.comboBox()->setCurrentIndex(1);
    QSignalSpy configured(&chooser, &EngineComboBox::engineConfigured);
    int call = 0;
    // The callback acts as the dialog. Call 1 sets MultiPV to 3; call 2 must be given a record
    // that already holds that 3 and adds Threads = 2, so the chooser ends up with both values.
    DialogRunners::setEngineOptions([&](QWidget *parent, const EngineData &data, DialogRunners::EngineOptionsMode mode) {
        EXPECT_EQ(parent, &chooser);
        EXPECT_EQ(mode, DialogRunners::PlainMode);
        EngineData result = data;
        if (++call == 1) {
            result.setOptionValue("MultiPV", 3);
        } else {
            EXPECT_EQ(data.optionValue("MultiPV").toInt(), 3) << "the first change is the start";
            result.setOptionValue("Threads", 2);
        }
        // A filled optional means that the dialog was accepted and its record is to be taken over.
        return std::optional<EngineData>(result);
    });
    // One change goes through the button and one through the direct call. Both paths have to emit
    // engineConfigured, which gives the count of 2.
    chooser.settingsButton()->click();
    chooser.configureEngine();
    EXPECT_EQ(configured.size(), 2);
    EXPECT_EQ(chooser.engineData().optionValue("MultiPV").toInt(), 3);
    EXPECT_EQ(chooser.engineData().optionValue("Threads").toInt(), 2);

    EngineList stored;
    stored.restore(EngineList::settingsGroup);
    EXPECT_EQ(stored, before);

    // A cancelled dialog changes nothing.
    DialogRunners::setEngineOptions({});
    chooser.configureEngine();
    EXPECT_EQ(configured.size(), 2);
    EXPECT_EQ(chooser.engineData().optionValue("MultiPV").toInt(), 3);
}

TEST_F(EngineComboBoxTest, NoEnginesGiveAnEmptyRecord)
{
    // SetUp has already saved two engines, so the list has to be emptied again before the chooser
    // is built.
    clearEngineList();
    EngineComboBox chooser;
    EXPECT_EQ(chooser.comboBox()->count(), 0);
    EXPECT_FALSE(chooser.engineData().isValid());
    EXPECT_TRUE(chooser.engineData().useDefaults());
    chooser.configureEngine(); // nothing to configure
}

namespace {

class BookComboBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The books are written to disk as real files. Their base names, "first" and "second",
        // become the item texts, and their order in the setting is the order in the combo box.
        CtgWriter writer;
        writer.setGameCount(1);
        for (const char *name : {"first", "second"}) {
            const QString path = dir.filePath(QStringLiteral("%1.ctg").arg(name));
            ASSERT_TRUE(writer.write(path));
            books << path;
        }
        Services::configuration()->setValue(Configuration::bookFilenames, books);
        Services::add(new NetworkManager);
        // The session is handed to Services; the fixture keeps a plain pointer for its own calls
        // and never deletes it.
        session = new OnlineServer;
        Services::add(session);
        // The address, the service lines and the flag are in place before log() is called.
        // Connecting takes time, so a test that needs online books must still call
        // waitForOnlineBooks().
        ASSERT_TRUE(session->setServerAddress(server.address()));
        server.setServiceLines({"book tag=main name=Main version=2500", "book tag=wide name=Wide"});
        Services::configuration()->setValue(Configuration::advancedOnlineInformation, true);
        session->log();
    }
    void TearDown() override
    {
        DialogRunners::setCtgBooks({});
        Services::configuration()->resetValue(Configuration::bookFilenames);
        Services::configuration()->setValue(Configuration::advancedOnlineInformation, false);
        session->configure();
    }
    // Runs the event loop until the book Main is listed and returns false if that does not happen
    // within the limit. Being connected is not enough, since the books may arrive later, so the
    // list is rebuilt on every poll that finds a connection.
    bool waitForOnlineBooks(BookComboBox &combo)
    {
        return processEventsUntil(
            [&] {
                if (!session->isConnected())
                    return false;
                combo.updateList();
                return keys(combo).contains("online:Main");
            },
            10000);
    }

    QTemporaryDir dir;
    QStringList books;
    LoopbackServiceServer server;
    OnlineServer *session = nullptr;
};

} // namespace

TEST_F(BookComboBoxTest, OnlineBooksFollowTheFlag)
{
    BookComboBox combo;
    ASSERT_TRUE(waitForOnlineBooks(combo));
    // Positions used below: 0 no book, 1 internal, 2 local, 3 and 4 online, 5 and 6 CTG, 7 the
    // manage entry.
    const QStringList all = {"", "internal:", "local:Local book", "online:Main", "online:Wide",
                             "ctg:" + books.at(0), "ctg:" + books.at(1), "+"};
    EXPECT_EQ(keys(combo), all);
    EXPECT_EQ(combo.itemText(5), "first");
    EXPECT_EQ(combo.itemText(7), "Manage CTG books...");

    combo.setCurrentBook("online:Wide", 0);
    EXPECT_EQ(combo.currentBook(), "online:Wide");
    // Switching the flag off removes the selected entry, so the selection drops to index 0. The
    // key "online:Wide" is still remembered and is selected again once the entry is back.
    combo.setOnlineEnabled(false);
    for (const QString &key : keys(combo))
        EXPECT_FALSE(key.startsWith("online:")) << key.toStdString();
    EXPECT_EQ(combo.currentIndex(), 0);
    combo.setOnlineEnabled(true);
    EXPECT_EQ(combo.currentData().toString(), "online:Wide") << "the stored choice comes back";

    // The second argument is a fallback index. The first key is in the list, so the 3 has no
    // effect; the CTG file in the next call is not listed, so its 2 becomes the index.
    combo.setCurrentBook("", 3);
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(combo.currentText(), "No book");
    combo.setCurrentBook("ctg:/gone.ctg", 2);
    EXPECT_EQ(combo.currentIndex(), 2);
}

TEST_F(BookComboBoxTest, ManageEntryNeverStaysChosen)
{
    BookComboBox combo;
    // Starts on the second CTG book, so that returning to it after a cancel looks different from
    // falling back to index 0.
    combo.setCurrentBook("ctg:" + books.at(1), 0);
    QSignalSpy updated(&combo, &BookComboBox::listUpdated);
    bool accept = false;
    int opened = 0;
    DialogRunners::setCtgBooks([&](QWidget *parent, QString &) {
        EXPECT_EQ(parent, &combo);
        ++opened;
        // Writes the shortened list to the setting before returning, so the combo box finds it
        // when it rebuilds its entries.
        if (accept) // the user removes the chosen book
            Services::configuration()->setValue(Configuration::bookFilenames, QStringList{books.at(0)});
        return accept;
    });
    // The manage entry is the last one, and selecting it opens the dialog at once. After a cancel
    // the earlier book is selected again and listUpdated is not emitted.
    combo.setCurrentIndex(combo.count() - 1);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(updated.size(), 0);
    EXPECT_EQ(combo.currentData().toString(), "ctg:" + books.at(1));

    accept = true;
    // This time the dialog is accepted: the list is read again, listUpdated is emitted once, and
    // the key that was chosen no longer exists.
    combo.setCurrentIndex(combo.count() - 1);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(updated.size(), 1);
    EXPECT_EQ(combo.currentIndex(), 0) << "the removed book gives No book";
}
