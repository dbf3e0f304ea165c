// What the demo shows and the repaint benchmark paints: the shipped themes with settings
// of their own (the same look on every machine), and a middle-game position with every
// kind of mark.
#pragma once

#include <gameboardview.h>

#include <configuration.h>
#include <paths.h>
#include <piecetheme.h>
#include <services.h>
#include <squaretheme.h>

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

namespace demoboard {

// False when the build's data folder lacks the shipped themes. The settings folder lives
// as long as the returned object.
inline bool useShippedThemes(QTemporaryDir &settings)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    Paths::setDataRoot(Paths::dataRootFor(QCoreApplication::applicationDirPath()));
    Services::configuration()->setValue(Configuration::boardShowLastMove, true);
    PieceTheme::defaultTheme()->restoreConfiguration();
    SquareTheme::defaultTheme()->restoreConfiguration();
    return PieceTheme::defaultTheme()->isValid() && !SquareTheme::defaultTheme()->isPlainColors();
}

// White has a knight more, Black two pawns; White's bishop has just come to g5. Coloured
// squares and arrows of the user, the engine's best move for Black.
inline void showPosition(GameBoardView &view)
{
    view.setCurrentMode(InteractiveBoardView::DatabaseMode);
    view.configure();
    const Board position(QStringLiteral("r1bq1rk1/ppp1bppp/2np4/4p1B1/2B5/2N2N2/PPP2PPP/R2Q1RK1 b - - 3 9"));
    view.setBoard(position);
    view.setLastMove(Move::fromAlgebraic(QStringLiteral("c1g5")));
    view.setHighligths(QStringLiteral("[%csl Gd5,Rf7,Yd4] [%cal Gc4f7,Rc3d5]"));
    view.setBestMove(position.parseMove(QStringLiteral("Be6")));
}

} // namespace demoboard
