/*
 * Builds a table of 24 colours from the application palette, fixed light and dark pairs and the
 * user's notation settings, and hands them out by enum number. The first lookup fills the table; a
 * later initializeColors() replaces it whole and sets the dark flag again. Changes to the palette
 * or the settings therefore show only after that call.
 */
#include "palette.h"

#include <services.h>

#include <QGuiApplication>
#include <QPalette>

QList<QColor> Palette::m_colors;
bool Palette::m_dark = false;

namespace {

// Lightness above this (HSL, 0 to 255) makes the text light, so the appearance dark.
constexpr int DarkTextLightness = 220;

QColor withAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

} // namespace

bool Palette::isSystemDark()
{
    return QGuiApplication::palette().color(QPalette::Text).lightness() > DarkTextLightness;
}

// Goes by the flag of the last initializeColors(), so before the first fill it returns the light
// key. Pass the light key of a pair, since the dark one is reached by adding 1.
Configuration::Key Palette::colorKey(Configuration::Key key)
{
    return m_dark ? Configuration::Key(key + 1) : key;
}

void Palette::initializeColors()
{
    m_dark = isSystemDark();
    const QPalette system = QGuiApplication::palette();
    const QColor text = system.color(QPalette::WindowText);
    const QColor window = system.color(QPalette::Window);
    const QColor highlight = system.color(QPalette::Highlight);
    const bool dark = m_dark;
    // Text that is no colour gives an invalid QColor, which still takes its place in the table and
    // so keeps the later numbers right.
    const auto notation = [dark](Configuration::Key light) {
        const Configuration::Key key = dark ? Configuration::Key(light + 1) : light;
        return QColor::fromString(Services::configuration()->textValue(key));
    };
    const auto pick = [dark](const char *light, const char *darkName) {
        return QColor::fromString(QLatin1StringView(dark ? darkName : light));
    };

    // The order must match the Color enum, because color() uses the enum value as index:
    // AnalysisWhite is 4, so it is the fifth entry.
    m_colors = {
        text,
        pick("#666666", "#d8d8d8"),
        dark ? text : window,
        dark ? window : text,
        pick("#000080", "#8f8fff"),
        pick("#800000", "#ff8f8f"),
        QColor(0xee, 0xee, 0xee),
        QColor(0x44, 0x44, 0x44),
        highlight,
        highlight.darker(125),
        QColor(0xbb, 0xbb, 0xbb),
        QColor(0x66, 0x66, 0x66),
        withAlpha(QColor(0xbb, 0xbb, 0xbb), 224),
        withAlpha(highlight, 32),
        QColor(0x99, 0x99, 0x99),
        withAlpha(QColor(0xcc, 0xcc, 0xcc), 64),
        pick("#d2b48c", "#f7eda4"),
        pick("#483c32", "#c49b53"),
        notation(Configuration::gameViewCommentColor),
        notation(Configuration::gameViewMainlineColor),
        notation(Configuration::gameViewNagColor),
        notation(Configuration::gameViewVariationColor),
        pick("#e8e8e8", "#404040"),
        pick("#d8d8d8", "#585858"),
    };
}

QColor Palette::color(Color color)
{
    if (color < 0 || color >= ColorCount)
        return QColor();
    if (m_colors.isEmpty())
        initializeColors();
    return m_colors.at(color);
}

QString Palette::colorName(Color color)
{
    return Palette::color(color).name();
}
