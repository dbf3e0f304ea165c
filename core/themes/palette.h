// The application's named colours. Painting code asks for a colour by number so that the
// whole program follows the light or dark appearance and the user's notation colours.
// The table is process-wide, filled on first use and refilled when the main window
// reconfigures itself; it is used on the GUI thread.
#pragma once

#include <configuration.h>

#include <QColor>
#include <QList>
#include <QString>

class Palette
{
public:
    enum Color {
        WindowText = 0,
        Icon = 1,
        NotificationText = 2,
        NotificationBackground = 3,
        AnalysisWhite = 4,
        AnalysisBlack = 5,
        ChartWhite = 6,
        ChartBlack = 7,
        Highlight = 8,
        HighlightDark = 9,
        ChartWhiteEdge = 10,
        ChartBlackEdge = 11,
        ChartMessage = 12,
        CurrentMarker = 13,
        ChartAxis = 14,
        ChartGrid = 15,
        MatchFirst = 16,
        MatchSecond = 17,
        Comment = 18,
        MainLine = 19,
        NagSymbol = 20,
        Variation = 21,
        EvenRow = 22,
        OddRow = 23,
        ColorCount = 24
    };

    // An invalid colour for a value outside the table.
    static QColor color(Color color);
    // "#rrggbb" for style sheets and HTML.
    static QString colorName(Color color);
    static void initializeColors();
    // Whether the application's current palette is dark, without touching the table.
    static bool isSystemDark();
    static bool isDark() { return m_dark; }
    // The notation colour keys come in light/dark pairs, the dark key right after the light one.
    static Configuration::Key colorKey(Configuration::Key key);

private:
    static QList<QColor> m_colors;
    static bool m_dark;
};
