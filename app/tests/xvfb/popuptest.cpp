// The program on an X display without a window manager, driven by Debian's xdotool with the real
// pointer: what it opens over its window (menus, tool tips) must be seen there. Run by CTest
// through xvfb-run; the program is a child process with a home of its own.
#include "programprocess.h"

#include <test_paths.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

QString run(const QString &program, const QStringList &arguments, int timeoutMs = 10000)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

void xdotool(const QStringList &arguments)
{
    run(QStringLiteral("xdotool"), arguments);
}

QImage screen(const QString &folder, const QString &name)
{
    const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    run(QStringLiteral("/usr/bin/import"), {QStringLiteral("-window"), QStringLiteral("root"), file});
    QImage image(file);
    // A copy into the folder TQP_SCREENSHOTS names, for a person to look at.
    const QString shots = qEnvironmentVariable("TQP_SCREENSHOTS");
    if (!shots.isEmpty())
        QFile::copy(file, shots + QLatin1Char('/') + name + QStringLiteral(".png"));
    return image;
}

// The share of the pixels of the rectangle that differ between the two pictures.
double changed(const QImage &before, const QImage &after, const QRect &area)
{
    const QRect inside = area & before.rect() & after.rect();
    if (inside.isEmpty())
        return 0;
    int count = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += before.pixel(x, y) != after.pixel(x, y);
    return double(count) / double(inside.width() * inside.height());
}

// Takes pictures of the screen until the condition holds for the last one, or the time is up;
// the last picture.
QImage screenUntil(const QString &folder, const QString &name, const std::function<bool(const QImage &)> &condition,
    int timeoutMs = 15000)
{
    QElapsedTimer timer;
    timer.start();
    QImage image = screen(folder, name);
    while (!condition(image) && timer.elapsed() < timeoutMs)
        image = screen(folder, name);
    return image;
}

// The screen once the area shows the same in two pictures in a row: whatever was moving has settled.
QImage settledScreen(const QString &folder, const QString &name, const QRect &area)
{
    QImage last = screen(folder, name);
    return screenUntil(folder, name, [&last, &area](const QImage &image) {
        const bool same = changed(last, image, area) == 0;
        last = image;
        return same;
    });
}

class PopupTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run under xvfb-run";
        m_program.start();
        ASSERT_TRUE(m_program.process().waitForStarted(10000));
        const QString window = run(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                QStringLiteral("TORVEX Quillon Pro")}, 60000).section(QLatin1Char('\n'), 0, 0).trimmed();
        ASSERT_FALSE(window.isEmpty()) << "no main window";
        const QString shell = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
        for (const QString &line : shell.split(QLatin1Char('\n'))) {
            const QString value = line.section(QLatin1Char('='), 1);
            if (line.startsWith(QLatin1String("X=")))
                m_window.moveLeft(value.toInt());
            else if (line.startsWith(QLatin1String("Y=")))
                m_window.moveTop(value.toInt());
            else if (line.startsWith(QLatin1String("WIDTH=")))
                m_window.setWidth(value.toInt());
            else if (line.startsWith(QLatin1String("HEIGHT=")))
                m_window.setHeight(value.toInt());
        }
        ASSERT_GT(m_window.width(), 400);
        // Start-up ends with the work base in its tab, whose name the window's title then carries.
        const QString ready = run(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                QStringLiteral("WorkBase.* - TORVEX Quillon Pro")}, 60000).trimmed();
        ASSERT_FALSE(ready.isEmpty()) << "the work base is not opened";
    }

    void TearDown() override
    {
        QProcess &process = m_program.process();
        process.terminate();
        if (!process.waitForFinished(30000))
            process.kill();
        process.waitForFinished();
    }

    QTemporaryDir m_home;
    shelltest::Program m_program {m_home.path(), QString::fromStdString(testpaths::binDir()) + QStringLiteral("/QuillonPro-scripted"),
        QStringLiteral("xcb")};
    QRect m_window;
};

} // namespace

TEST_F(PopupTest, MenusAndToolTipsOpenInFrontOfTheWindow)
{
    const QString folder = m_home.path();
    // The pointer rests on the File menu's title, then clicks it.
    const QPoint file = m_window.topLeft() + QPoint(18, 10);
    const QRect menuArea(file + QPoint(0, 40), QSize(120, 120));
    xdotool({QStringLiteral("mousemove"), QString::number(file.x()), QString::number(file.y())});
    const QImage before = settledScreen(folder, QStringLiteral("before-menu"), menuArea);
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    const QImage menu = screenUntil(folder, QStringLiteral("menu"),
        [&](const QImage &image) { return changed(before, image, menuArea) > 0.3; });
    EXPECT_GT(changed(before, menu, menuArea), 0.3) << "the menu is not seen";
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    screenUntil(folder, QStringLiteral("menu-closed"), [&](const QImage &image) { return changed(before, image, menuArea) < 0.05; });

    // A tool tip of the first toolbar button.
    const QPoint button = m_window.topLeft() + QPoint(22, 50);
    const QRect tipArea(button + QPoint(4, 22), QSize(60, 12));
    xdotool({QStringLiteral("mousemove"), QString::number(button.x() + 60), QString::number(button.y() + 200)});
    const QImage plain = settledScreen(folder, QStringLiteral("before-tip"), tipArea);
    xdotool({QStringLiteral("mousemove"), QString::number(button.x()), QString::number(button.y())});
    const QImage tip = screenUntil(folder, QStringLiteral("tip"), [&](const QImage &image) { return changed(plain, image, tipArea) > 0.3; });
    EXPECT_GT(changed(plain, tip, tipArea), 0.3) << "the tool tip is not seen";
}
