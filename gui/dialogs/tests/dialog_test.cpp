#include "dialog.h"
#include "dialogplacementpolicy.h"

#include <appenvironment.h>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A notation view as the placement finds it: the screen rectangle of the current move's line.
class NotationView : public QTextEdit
{
    Q_OBJECT

public:
    using QTextEdit::QTextEdit;
    Q_INVOKABLE QRect moveCoordinates() const { return line; }
    QRect line;
};

QScreen *screenNamed(const QString &name)
{
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen->name() == name)
            return screen;
    }
    return nullptr;
}

// A window holding a notation view whose current move's line is given in screen coordinates.
struct Window
{
    Window()
    {
        auto *layout = new QVBoxLayout(&widget);
        auto *inner = new QWidget(&widget);
        layout->addWidget(inner);
        notation = new NotationView(inner);
    }
    QWidget widget;
    NotationView *notation;
};

} // namespace

TEST(DialogPlacement, TopBesideTheMoveLine)
{
    const QRect screen(0, 0, 1280, 800);
    const QRect upper(0, -600, 1024, 600);
    using P = DialogPlacementPolicy;
    const struct
    {
        const char *name;
        QRect line;
        int height;
        QRect available;
        P::Policy policy;
        int top;
    } cases[] = {
        {"above when it fits", QRect(0, 400, 600, 20), 300, screen, P::PreferAbove, 95},
        {"exactly fits above", QRect(0, 305, 600, 20), 300, screen, P::PreferAbove, 0},
        // The move 100 pixels from the top: below it, never over it at 0.
        {"near the top: below", QRect(0, 100, 600, 20), 300, screen, P::PreferAbove, 124},
        {"near the bottom: above", QRect(0, 760, 600, 20), 300, screen, P::PreferAbove, 455},
        {"fits nowhere: more room above", QRect(0, 500, 600, 20), 700, screen, P::PreferAbove, 0},
        {"fits nowhere: more room below", QRect(0, 200, 600, 20), 700, screen, P::PreferAbove, 100},
        {"taller than the screen", QRect(0, 200, 600, 20), 900, screen, P::PreferAbove, 0},
        {"screen above the main one", QRect(0, -300, 600, 20), 200, upper, P::PreferAbove, -505},
        {"upper screen, near its top", QRect(0, -580, 600, 20), 200, upper, P::PreferAbove, -556},
        // Below while the frame ends within 80 % of the height (640 of 800).
        {"below: ends at 80 %", QRect(0, 100, 600, 20), 520, screen, P::PreferBelow, 124},
        {"below: ends past 80 %", QRect(0, 500, 600, 20), 200, screen, P::PreferBelow, 295},
        {"other values: below", QRect(0, 600, 600, 20), 100, screen, P::Policy(7), 624},
    };
    for (const auto &c : cases)
        EXPECT_EQ(P::topFor(c.line, c.height, c.available, c.policy), c.top) << c.name;
}

TEST(DialogPlacement, ShownBesideTheCurrentMoveAtTheViewsLeftEdge)
{
    Window window;
    window.notation->line = QRect(137, 420, 500, 18);
    Dialog dialog(&window.widget);
    dialog.resize(320, 200);
    new DialogPlacementPolicy(&dialog, DialogPlacementPolicy::PreferAbove);
    dialog.show();
    EXPECT_EQ(dialog.frameGeometry().topLeft(), QPoint(137, 420 - 200 - 5));
    dialog.hide();

    // Shown again, it follows the move that is current then.
    window.notation->line = QRect(137, 60, 500, 18);
    dialog.show();
    EXPECT_EQ(dialog.frameGeometry().topLeft(), QPoint(137, 60 + 17 + 5));
    dialog.hide();

    // On the screen above the main one, where tops are negative.
    window.notation->line = QRect(40, -150, 500, 18);
    dialog.show();
    EXPECT_EQ(dialog.frameGeometry().topLeft(), QPoint(40, -150 - 200 - 5));
    EXPECT_EQ(dialog.screen()->name(), QStringLiteral("Upper"));
}

TEST(DialogPlacement, LeftAloneWithoutParentNotationOrLine)
{
    Window window;
    window.notation->line = QRect(137, 420, 500, 18);
    QWidget empty;
    const struct
    {
        const char *name;
        QWidget *parent;
        QRect line;
    } cases[] = {
        {"no parent", nullptr, QRect(137, 420, 500, 18)},
        {"no notation view", &empty, QRect(137, 420, 500, 18)},
        {"invalid line", &window.widget, QRect(QPoint(137, 420), QPoint(100, 430))},
    };
    for (const auto &c : cases) {
        window.notation->line = c.line;
        Dialog dialog(c.parent);
        dialog.resize(320, 200);
        dialog.move(11, 13);
        new DialogPlacementPolicy(&dialog, DialogPlacementPolicy::PreferAbove);
        dialog.show();
        EXPECT_EQ(dialog.frameGeometry().topLeft(), QPoint(11, 13)) << c.name;
    }
}

TEST(Dialog, RefitsWhenMovedOntoASmallerScreen)
{
    Dialog dialog;
    dialog.resize(1200, 700);
    dialog.move(0, 0);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    // A click on the title bar without a change of screen leaves the size alone (the first
    // fit only records the screen; the size fits the main screen).
    QMouseEvent release(QEvent::NonClientAreaMouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &release);
    QApplication::sendEvent(&dialog, &release);
    EXPECT_EQ(dialog.size(), QSize(1200, 700));

    // Dragged onto the upper screen (1024 x 600): shrunk to fit it.
    dialog.move(0, -600);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.screen() == screenNamed(QStringLiteral("Upper")); }));
    EXPECT_EQ(dialog.size(), QSize(1024, 600));

    // Back on the main screen nothing grows again.
    dialog.move(0, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.screen() == screenNamed(QStringLiteral("Main")); }));
    QApplication::sendEvent(&dialog, &release);
    EXPECT_EQ(dialog.size(), QSize(1024, 600));
}

#include "dialog_test.moc"
