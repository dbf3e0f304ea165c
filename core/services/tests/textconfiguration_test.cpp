/*
 * Checks TextConfiguration in both directions: how a text of "key=value" items is parsed and how
 * the map is written back, sorted by key. The remaining tests cover typed values set by code,
 * independent copies, merging a second text and the escaping of separators inside values.
 */
#include "textconfiguration.h"

#include "servicestestsupport.h"

#include <gtest/gtest.h>

namespace {

TEST(TextConfiguration, ReadsItemsAndWritesThemInKeyOrder)
{
    TextConfiguration config("engine=-1;autostart=true");
    // Values read from a text are strings; QVariant converts "true" and "-1" on request.
    EXPECT_TRUE(config.value("autostart").toBool());
    EXPECT_EQ(config.value("engine").toInt(), -1);
    EXPECT_EQ(config.toString(), "autostart=true;engine=-1");
}

TEST(TextConfiguration, ParsesItems)
{
    struct Case
    {
        const char *text;
        const char *key;
        const char *value;
    };
    const Case cases[] = {
        {"a=b=c", "a", "b=c"}, // later "=" belong to the value
        {"alone", "alone", ""}, // no "=": the whole item is the key
        {"k=1;k=2", "k", "2"}, // the last occurrence wins
        {"=x", "", "x"}, // the empty key
        {";;x=1;", "x", "1"}, // empty items add nothing
        {"p=%1 100%", "p", "%1 100%"}, // "%" is copied as it stands
    };
    for (const Case &c : cases) {
        TextConfiguration config(c.text);
        EXPECT_TRUE(config.contains(c.key)) << c.text;
        EXPECT_EQ(config.value(c.key).toString(), c.value) << c.text;
    }
}

TEST(TextConfiguration, EmptyTextsGiveAnEmptyMap)
{
    for (const char *text : {"", ";", ";;;"})
        EXPECT_TRUE(TextConfiguration(text).toString().isEmpty()) << text;
}

TEST(TextConfiguration, ValuesSetByCodeKeepTheirType)
{
    TextConfiguration config;
    config.setValue("lines", 3);
    config.setValue("flip", false);
    config.setValue("name", "100%");
    // setValue stores the variant as given, so the type is lost only when the map is written as
    // text and parsed again.
    EXPECT_EQ(config.value("lines").typeId(), QMetaType::Int);
    EXPECT_EQ(config.toString(), "flip=false;lines=3;name=100%");
    EXPECT_EQ(config.value("absent", 42), QVariant(42));

    // The copy shares no later changes: removing from it leaves the original whole.
    TextConfiguration copy = config;
    copy.remove("lines");
    EXPECT_TRUE(config.contains("lines"));
    EXPECT_FALSE(copy.contains("lines"));
    copy.clear();
    EXPECT_TRUE(copy.toString().isEmpty());
}

TEST(TextConfiguration, FromStringKeepsEntriesTheTextDoesNotName)
{
    TextConfiguration config("a=1;b=2");
    // b is overwritten, c is added and a stays, because fromString does not clear the map first.
    config.fromString("b=3;c=4");
    EXPECT_EQ(config.toString(), "a=1;b=3;c=4");
}

} // namespace

namespace {

TEST(TextConfiguration, ValuesHoldingSeparatorsSurviveARoundTrip)
{
    // Only ";" and the backslash need escaping. The "=" may stay, since an item is split at its
    // first "=" and that one always follows the key here.
    const QString path = QStringLiteral("/books/a;b=c\\d;.ctg");
    TextConfiguration config;
    config.setValue("book", QStringLiteral("ctg:") + path);
    config.setValue("database", QStringLiteral("/db/x;y.tqp"));
    const QString text = config.toString();
    EXPECT_EQ(text, "book=ctg:/books/a\\;b=c\\\\d\\;.ctg;database=/db/x\\;y.tqp");
    TextConfiguration back(text);
    EXPECT_EQ(back.value("book").toString(), QStringLiteral("ctg:") + path);
    EXPECT_EQ(back.value("database").toString(), "/db/x;y.tqp");

    // A backslash before another character is an ordinary one, as in texts written before.
    EXPECT_EQ(TextConfiguration("p=C:\\x;q=1").value("p").toString(), "C:\\x");
}

} // namespace
