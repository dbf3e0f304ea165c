// The time of one repaint of a 640-pixel game board with its marks (last move, coloured
// squares, arrows, best move, material balance) at device pixel ratios 1 and 2, and how
// often its images are rendered again over the repaints (none after the first paint).
//   board-repaint-bench [REPAINTS]
#include "demoboard.h"

#include <boardpainter.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int repaints = argc > 1 ? QByteArray(argv[1]).toInt() : 1000;
    QTemporaryDir settings;
    if (!demoboard::useShippedThemes(settings)) {
        std::fprintf(stderr, "board-repaint-bench: the shipped themes are missing below %s\n",
            qPrintable(Paths::dataRoot()));
        return 1;
    }
    GameBoardView view;
    demoboard::showPosition(view);
    view.setHighligths(view.highlightString() + QStringLiteral(" [%cal Yf3e5]"));
    // The widget size that gives 80-pixel squares with coordinates and the markers' room.
    view.resize(700, 664);
    view.show();
    std::printf("board %d pixels (squares of %d), %d repaints per ratio\n", 8 * view.squareSize(), view.squareSize(),
        repaints);

    const auto renders = [&view] {
        return view.pieceTheme().renders() + view.squareTheme().renders() + BoardPainter::arrowRenders();
    };
    for (const double ratio : {1.0, 2.0}) {
        QImage target(view.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        target.setDevicePixelRatio(ratio);
        view.render(&target);
        const int rendersBefore = renders();
        // The median repaint: other work on a shared machine stretches single repaints.
        std::vector<qint64> times(repaints);
        QElapsedTimer timer;
        for (qint64 &time : times) {
            timer.start();
            view.render(&target);
            time = timer.nsecsElapsed();
        }
        std::sort(times.begin(), times.end());
        const double median = times[times.size() / 2] / 1e6;
        const double mean = std::accumulate(times.begin(), times.end(), 0.0) / times.size() / 1e6;
        const int rerenders = renders() - rendersBefore;
        std::printf("ratio %.0f: %.3f ms per repaint (median; mean %.3f ms), %d image re-renders after the first "
                    "paint\n",
            ratio, median, mean, rerenders);
    }
    std::printf("target: under 4 ms at ratio 2 (a quarter of a 60 Hz frame), no image re-render after the first "
                "paint\n");
    return 0;
}
