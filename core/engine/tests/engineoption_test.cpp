/*
 * Checks how a UCI "option" line becomes an EngineOption and how that option then takes values.
 * The first two tests feed fromUciString() whole lines and compare what it reads, or see that a
 * faulty line gives an invalid option. The third changes the current value through setCurrent()
 * and reset(), and the last tests the keyword splitting and type detection on their own. Each test
 * builds its own options, so they share no state and run in any order.
 */
#include "engineoption.h"
#include "enginetestsupport.h"

#include <gtest/gtest.h>

namespace {

// One line and what must be read from it. The name can differ from the line's text: UCI_ELO is
// expected as UCI_Elo, and runs of blanks or tabs become one blank.
struct OptionCase
{
    const char *line;
    const char *name;
    EngineOption::Type type;
    // Also the expected current value, as a new option starts at its default. An invalid QVariant
    // means there is none, as for a button or a combo whose default is not among its choices.
    QVariant defaultValue;
    // The limits of a spin as a pair, the choices of a combo as a string list, otherwise an
    // invalid QVariant.
    QVariant parameters;
    bool visible;
    // False where there is nothing to choose: a button, a combo with one choice, or a spin whose
    // min equals its max.
    bool editable;
};

QVariant range(int minimum, int maximum)
{
    return QVariant::fromValue(QPair<int, int>(minimum, maximum));
}

TEST(EngineOption, ReadsOptionLines)
{
    const QStringList none;
    const OptionCase cases[] = {
        {"option name Hash type spin default 64 min 1 max 1024", "Hash", EngineOption::Spin, 64, range(1, 1024), true,
            true},
        {"option name Threads type spin default 300 min 1 max 256", "Threads", EngineOption::Spin, 256, range(1, 256),
            true, true},
        {"option name Style type combo default Risky var Solid var Normal", "Style", EngineOption::Combo, QVariant(),
            QStringList {"Solid", "Normal"}, true, true},
        {"option name Clear Hash type button", "Clear Hash", EngineOption::Button, QVariant(), QVariant(), true, false},
        {"option name Book File type string default <empty>", "Book File", EngineOption::File, "<empty>", QVariant(),
            true, true},
        {"option name Style File type string default x", "Style File", EngineOption::File, "x", QVariant(), true, true},
        {"option name Debug Log File type string default", "Debug Log File", EngineOption::LogFile, "", QVariant(),
            true, true},
        {"option name Path type string default <empty>", "Path", EngineOption::String, "", QVariant(), true, true},
        {"option name UCI_ELO type spin default 1500 min 1000 max 2800", "UCI_Elo", EngineOption::Spin, 1500,
            range(1000, 2800), false, true},
        // Stockfish's lines.
        {"option name Debug Log File type string default ", "Debug Log File", EngineOption::LogFile, "", QVariant(),
            true, true},
        {"option name SyzygyPath type string default <empty>", "SyzygyPath", EngineOption::String, "", QVariant(),
            false, true},
        {"option name EvalFile type string default nn-ad9b42354671.nnue", "EvalFile", EngineOption::File,
            "nn-ad9b42354671.nnue", QVariant(), true, true},
        {"option name Ponder type check default false", "Ponder", EngineOption::Check, false, QVariant(), false, true},
        {"option name Use NNUE type check default true", "Use NNUE", EngineOption::Check, true, QVariant(), true,
            true},
        // Ours: blank-separated names and choices, a list of one empty choice, a fixed spin.
        {"option name Book Mode type combo default Tournament var Wild var Surprise var Dynamic var Tournament",
            "Book Mode", EngineOption::Combo, "Tournament", QStringList {"Wild", "Surprise", "Dynamic", "Tournament"},
            true, true},
        {"option name Book Positions type combo default  var ", "Book Positions", EngineOption::Combo, "",
            QStringList {""}, true, false},
        {"option name Book Status type combo default NO BOOK FOUND var NO BOOK FOUND", "Book Status",
            EngineOption::Combo, "NO BOOK FOUND", QStringList {"NO BOOK FOUND"}, true, false},
        {"option name Fixed type spin min 5 max 5 default 5", "Fixed", EngineOption::Spin, 5, range(5, 5), true,
            false},
        {"option  name\tMulti   Word  type check default 0", "Multi Word", EngineOption::Check, false, QVariant(),
            true, true},
        {"option name MultiPV type spin default 1 min 1 max 500", "MultiPV", EngineOption::Spin, 1, range(1, 500),
            false, true},
    };
    for (const OptionCase &c : cases) {
        SCOPED_TRACE(c.line);
        const EngineOption option = EngineOption::fromUciString(QString::fromLatin1(c.line));
        // An invalid option ends the whole test here, so the cases after it do not run; the trace
        // names the line.
        ASSERT_TRUE(option.isValid());
        EXPECT_EQ(option.name(), QString::fromLatin1(c.name));
        EXPECT_EQ(option.type(), c.type);
        // A default outside the limits is brought into them: Threads with default 300 and max 256
        // gives 256.
        EXPECT_EQ(option.defaultValue(), c.defaultValue);
        EXPECT_EQ(option.current(), c.defaultValue);
        EXPECT_TRUE(option.isDefault());
        EXPECT_EQ(option.parameters(), c.parameters);
        EXPECT_EQ(option.isVisible(), c.visible);
        EXPECT_EQ(option.isEditable(), c.editable);
    }
}

TEST(EngineOption, RefusesIncompleteLines)
{
    // Each line breaks one rule: a keyword the type needs is missing, the type is unknown, or the
    // line does not start with a lower-case "option". A default without text is accepted for a
    // string, but leaving out the word itself is not.
    const char *const lines[] = {
        "",
        "option",
        "option name X",
        "option type spin default 5 min 1 max 9",
        "option name Hash type spin default 64 min 1",
        "option name Style type combo default Solid",
        "option name Level type spin min 1 max 9",
        "option name Path type string",
        "option name Odd type slider default 1",
        "Option name Hash type spin default 64 min 1 max 1024",
        " option name Hash type spin default 64 min 1 max 1024",
    };
    for (const char *line : lines) {
        SCOPED_TRACE(line);
        const EngineOption option = EngineOption::fromUciString(QString::fromLatin1(line));
        EXPECT_FALSE(option.isValid());
        // Nothing is kept of a refused line, even when its name could be read.
        EXPECT_TRUE(option.name().isEmpty());
    }
}

TEST(EngineOption, BringsValuesIntoRangeOrList)
{
    EngineOption hash = EngineOption::fromUciString(QStringLiteral("option name Hash type spin default 64 min 1 max 1024"));
    EXPECT_TRUE(hash.setCurrent(5000));
    EXPECT_EQ(hash.current(), 1024);
    // The return value tells whether the current value changed, not whether the input was in
    // range: 5000 becomes 1024 again, which is already set.
    EXPECT_FALSE(hash.setCurrent(5000));
    EXPECT_FALSE(hash.setCurrent(QStringLiteral("1024")));
    EXPECT_TRUE(hash.setCurrent(-3));
    EXPECT_EQ(hash.current(), 1);
    EXPECT_TRUE(hash.setCurrent(100));
    EXPECT_TRUE(hash.setCurrent(QStringLiteral("many")));
    // Text that is no number ends at the minimum 1, not at the default 64.
    EXPECT_EQ(hash.current(), 1);
    EXPECT_FALSE(hash.isDefault());
    hash.reset();
    EXPECT_EQ(hash.current(), 64);

    EngineOption check = EngineOption::fromUciString(QStringLiteral("option name Ponder type check default true"));
    for (const char *falseText : {"", "0", "false", "FALSE"}) {
        // Set back to true each time, so that the next call has a change to report.
        check.setCurrent(true);
        EXPECT_TRUE(check.setCurrent(QString::fromLatin1(falseText))) << falseText;
        EXPECT_EQ(check.current(), false);
    }
    EXPECT_TRUE(check.setCurrent(QStringLiteral("yes")));
    EXPECT_EQ(check.current(), true);

    EngineOption combo = EngineOption::fromUciString(
        QStringLiteral("option name Style type combo default Solid var Solid var Risky"));
    EXPECT_TRUE(combo.setCurrent(QStringLiteral("Risky")));
    // Choices are matched by case, so "risky" is not in the list and the value falls back to
    // Solid.
    EXPECT_TRUE(combo.setCurrent(QStringLiteral("risky")));
    EXPECT_EQ(combo.current(), "Solid");

    EngineOption button = EngineOption::fromUciString(QStringLiteral("option name Clear Hash type button"));
    EXPECT_FALSE(button.setCurrent(QStringLiteral("x")));
    EXPECT_FALSE(button.current().isValid());
}

TEST(EngineOption, SplitsKeywordValues)
{
    // Words before the first keyword are dropped, and a value runs up to the next keyword.
    const QMap<QString, QVariant> values
        = EngineOption::mapFromUciString(QStringLiteral("junk name A  B type combo var x y var z default x y min"));
    EXPECT_EQ(values.value("name"), "A B");
    EXPECT_EQ(values.value("type"), "combo");
    // A repeated var collects its values in a list, in the order of the line.
    EXPECT_EQ(values.value("var").toStringList(), QStringList({"x y", "z"}));
    EXPECT_EQ(values.value("default"), "x y");
    // A keyword at the end without a value gives empty text, while one that is absent has no
    // entry.
    EXPECT_EQ(values.value("min"), "");
    EXPECT_FALSE(values.contains("max"));
    EXPECT_EQ(EngineOption::detectType(QStringLiteral("string"), QStringLiteral("LogFile")), EngineOption::LogFile);
    EXPECT_EQ(EngineOption::detectType(QStringLiteral("string"), QStringLiteral("Tablebase file")), EngineOption::File);
    // "Log" may stand apart from the final "File", but "Filename" stays a plain string because the
    // name must end in "file", in either case.
    EXPECT_EQ(EngineOption::detectType(QStringLiteral("string"), QStringLiteral("Log to File")), EngineOption::LogFile);
    EXPECT_EQ(EngineOption::detectType(QStringLiteral("string"), QStringLiteral("Filename")), EngineOption::String);
    EXPECT_EQ(EngineOption::detectType(QStringLiteral("Spin"), QStringLiteral("Hash")), EngineOption::None);
}

} // namespace
