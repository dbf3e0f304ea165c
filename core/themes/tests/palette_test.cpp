/*
 * Checks where the appearance turns dark and how the table follows the palette and the settings.
 * The table is static and read from its sources only on a fill, so the tests call
 * initializeColors() after changing a source and again after restoring it, or the next test would
 * see the changed colours.
 */
#include "palette.h"

#include <appenvironment.h>
#include <configuration.h>

#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

namespace {

// Runs the body with the application's text colour set to a grey of that lightness.
class SystemText
{
public:
    // Changes only the Text role, which decides the appearance; the window colours stay as they
    // were. Saturation 0 makes the colour a grey of exactly this lightness.
    explicit SystemText(int lightness)
        : m_saved(QGuiApplication::palette())
    {
        QPalette palette = m_saved;
        palette.setColor(QPalette::Text, QColor::fromHsl(0, 0, lightness));
        QGuiApplication::setPalette(palette);
        Palette::initializeColors();
    }
    ~SystemText()
    {
        // The palette goes back first, since the refill reads it.
        QGuiApplication::setPalette(m_saved);
        Palette::initializeColors();
    }

private:
    QPalette m_saved;
};

} // namespace

TEST(Palette, TextLighterThan220MakesTheAppearanceDark)
{
    {
        // The limit itself still counts as light, because the comparison is strict. The block ends
        // before the next one starts, so the palette is restored before it is saved again.
        SystemText text(220);
        EXPECT_FALSE(Palette::isDark());
        EXPECT_EQ(Palette::colorKey(Configuration::gameViewMainlineColor), Configuration::gameViewMainlineColor);
        EXPECT_EQ(Palette::colorName(Palette::AnalysisWhite), QStringLiteral("#000080"));
        EXPECT_EQ(Palette::colorName(Palette::MainLine), QStringLiteral("#000000"));
    }
    {
        SystemText text(221);
        EXPECT_TRUE(Palette::isDark());
        // Reads the palette directly, whereas isDark() returns the flag stored by the last fill.
        EXPECT_TRUE(Palette::isSystemDark());
        EXPECT_EQ(Palette::colorKey(Configuration::gameViewMainlineColor), Configuration::gameViewMainlineColorDark);
        EXPECT_EQ(Palette::colorName(Palette::AnalysisWhite), QStringLiteral("#8f8fff"));
        EXPECT_EQ(Palette::colorName(Palette::MainLine), QStringLiteral("#ffffff"));
        EXPECT_EQ(Palette::colorName(Palette::Comment), QStringLiteral("#bfdfbf"));
        // The notification inverts the window colours in either appearance.
        EXPECT_EQ(Palette::color(Palette::NotificationBackground), QGuiApplication::palette().color(QPalette::Window));
    }
}

TEST(Palette, OutOfRangeColourIsInvalidAndLeavesTheTable)
{
    const QColor before = Palette::color(Palette::OddRow);
    // 24 is ColorCount, one past the last index.
    EXPECT_FALSE(Palette::color(Palette::Color(24)).isValid());
    EXPECT_FALSE(Palette::color(Palette::Color(-1)).isValid());
    EXPECT_EQ(Palette::color(Palette::OddRow), before);
}

TEST(Palette, AlphasAndDerivedColours)
{
    Palette::initializeColors();
    const QColor highlight = QGuiApplication::palette().color(QPalette::Highlight);
    EXPECT_EQ(Palette::color(Palette::ChartMessage).alpha(), 224);
    EXPECT_EQ(Palette::color(Palette::CurrentMarker).alpha(), 32);
    // rgb() leaves the alpha out, so the marker with alpha 32 compares equal to the opaque
    // highlight.
    EXPECT_EQ(Palette::color(Palette::CurrentMarker).rgb(), highlight.rgb());
    EXPECT_EQ(Palette::color(Palette::ChartGrid).alpha(), 64);
    EXPECT_EQ(Palette::color(Palette::HighlightDark), highlight.darker(125));
}

TEST(Palette, NotationColourThatIsNoColourIsInvalid)
{
    apptest::setSetting(Configuration::gameViewNagColor, QStringLiteral("not a colour"));
    Palette::initializeColors();
    EXPECT_FALSE(Palette::color(Palette::NagSymbol).isValid());
    // Resetting the setting is not enough; the table keeps the invalid colour until it is filled
    // again.
    apptest::resetSettings();
    Palette::initializeColors();
    EXPECT_EQ(Palette::colorName(Palette::NagSymbol), QStringLiteral("#ff0000"));
}
