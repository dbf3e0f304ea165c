// A panel dragged by its title bar with the real pointer, under Xvfb: Debian's xdotool moves
// the mouse of the X server, and the panels see what a user's hand makes of it. Run by CTest
// through xvfb-run.
#include <titlebar.h>
#include <titledwidget.h>
#include <tooldock.h>

#include <appenvironment.h>

#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

TitledWidget *panel(const QString &title)
{
    auto *widget = new TitledWidget;
    widget->titleBar()->setWindowTitle(title);
    widget->setWidget(new QLabel(title));
    widget->setObjectName(title);
    return widget;
}

QStringList order(const ToolDock &dock)
{
    QStringList names;
    for (int i = 0; i < dock.count(); ++i)
        names << dock.widget(i)->objectName();
    return names;
}

// Presses at the first point, moves through the others in steps and releases at the last.
void gesture(const QList<QPoint> &points)
{
    QStringList arguments {QStringLiteral("mousemove"), QString::number(points.first().x()),
        QString::number(points.first().y()), QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("mousedown"),
        QStringLiteral("1")};
    for (qsizetype i = 1; i < points.size(); ++i)
        arguments << QStringLiteral("sleep") << QStringLiteral("0.15") << QStringLiteral("mousemove")
                  << QString::number(points.at(i).x()) << QString::number(points.at(i).y());
    arguments << QStringLiteral("sleep") << QStringLiteral("0.3") << QStringLiteral("mouseup") << QStringLiteral("1");
    auto *xdotool = new QProcess(qApp);
    QObject::connect(xdotool, &QProcess::finished, xdotool, &QObject::deleteLater);
    xdotool->start(QStringLiteral("xdotool"), arguments);
    ASSERT_TRUE(xdotool->waitForStarted(5000));
}

} // namespace

TEST(DockGesture, APanelDraggedByItsBarOntoAnotherMovesInFrontOfIt)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run";
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *dock = new ToolDock(&window);
    layout->addWidget(dock);
    TitledWidget *first = panel(QStringLiteral("First"));
    TitledWidget *second = panel(QStringLiteral("Second"));
    TitledWidget *third = panel(QStringLiteral("Third"));
    for (TitledWidget *widget : {first, second, third})
        dock->addTool(widget);
    window.resize(320, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The panel dropped on reports the move, which the dock carries out.
    QSignalSpy moved(first, &TitledWidget::moved);

    // From the middle of the third panel's bar, clear of its buttons, to the first panel's content.
    const QPoint from = third->titleBar()->mapToGlobal(third->titleBar()->rect().center());
    const QPoint to = first->mapToGlobal(first->rect().center());
    gesture({from, from + QPoint(0, -20), from + QPoint(0, -60), (from + to) / 2, to});
    ASSERT_TRUE(QTest::qWaitFor([&] { return moved.count() == 1; }, 15000));
    EXPECT_EQ(moved.at(0).at(0).value<TitledWidget *>(), third);
    EXPECT_EQ(moved.at(0).at(1).value<TitledWidget *>(), first);
    EXPECT_EQ(order(*dock), QStringList({QStringLiteral("Third"), QStringLiteral("First"), QStringLiteral("Second")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return third->isVisible(); }, 5000)) << "shown again after the drag";
}
