/*
 * Checks a short-lived message bubble that is laid over a widget's window or, without one, floats
 * on its own. The tests build a window of known size, ask for a bubble and read back its timer,
 * place, font and label. A new message takes the place of the one before it, so a returned pointer
 * is good only until the next message or the end of the fade.
 */
#include "notification.h"

#include <appenvironment.h>

#include <QLabel>
#include <QTest>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

TEST(Notification, FadeDelayFollowsTheTextLength)
{
    QWidget window;
    window.resize(600, 400);
    // The delay grows by 50 ms for each character and stops at 1500: 10 characters give 500, 29
    // give 1450, 30 reach the limit and 80 stay there. An empty text gives 0.
    const struct
    {
        int length;
        int delay;
    } cases[] = {{10, 500}, {29, 1450}, {30, 1500}, {80, 1500}, {0, 0}};
    for (const auto &c : cases) {
        Notification *bubble = Notification::message(QString(c.length, QLatin1Char('x')), &window);
        EXPECT_TRUE(bubble->fadeTimer()->isActive()) << c.length;
        EXPECT_TRUE(bubble->fadeTimer()->isSingleShot());
        EXPECT_EQ(bubble->fadeTimer()->interval(), c.delay) << c.length;
    }
}

TEST(Notification, SecondMessageDeletesTheFirstAtOnce)
{
    QWidget window;
    window.resize(600, 400);
    QPointer<Notification> first = Notification::message(QStringLiteral("Copied"), &window);
    ASSERT_FALSE(first.isNull());
    QPointer<Notification> second = Notification::message(QStringLiteral("Pasted"), &window);
    EXPECT_TRUE(first.isNull());
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(second->parentWidget(), &window);
    // Centred over the window.
    EXPECT_EQ(second->x(), (600 - 1) / 2 - (second->width() - 1) / 2);
    // Both halves are rounded down separately, as for the centre of a QRect. With a height of 400
    // the first is 199, so a bubble 61 pixels high would start at 199 - 30 = 169.
    EXPECT_EQ(second->y(), (400 - 1) / 2 - (second->height() - 1) / 2);
    EXPECT_EQ(second->label()->font().pixelSize(), 40);
}

TEST(Notification, LongTextShrinksTo21PixelsAndWraps)
{
    QWidget window;
    window.resize(400, 300);
    QWidget child(&window);
    const QString text = QStringLiteral("This notice is far too long for a window only four hundred pixels wide");
    Notification *bubble = Notification::message(text, &child);
    EXPECT_EQ(bubble->parentWidget(), &window) << "the bubble lies over the widget's window";
    const QLabel *label = bubble->label();
    EXPECT_EQ(label->font().pixelSize(), 21);
    EXPECT_EQ(label->text(), text) << "nothing cut off";
    EXPECT_TRUE(label->wordWrap());
    // The label may use the window's width less 20 pixels, here 400 - 20; the 664 for a window of
    // 684 follows the same rule.
    EXPECT_EQ(label->width(), 380);
    EXPECT_GE(label->height(), 2 * QFontMetrics(label->font()).height());
}

// Markup is not shown, so it is not measured: a rich notice is sized by the lines it shows.
TEST(Notification, RichTextIsMeasuredByItsShownLines)
{
    QWidget window;
    window.resize(684, 463);
    const QString text = QStringLiteral("Text in clipboard does not represent valid FEN:<br><i>castle</i>");
    const QLabel *label = Notification::message(text, &window)->label();
    EXPECT_EQ(label->text(), text);
    EXPECT_FALSE(label->wordWrap()) << "its widest line fits";
    EXPECT_GT(label->font().pixelSize(), 21);
    EXPECT_LT(QFontMetrics(label->font()).boundingRect(QStringLiteral("Text in clipboard does not represent valid FEN:")).width(), 664);
    EXPECT_LE(label->sizeHint().width(), 664);
}

TEST(Notification, WithoutAWindowTheBubbleIsATopLevelWindow)
{
    const QString text(300, QLatin1Char('w'));
    Notification *bubble = Notification::message(text, nullptr);
    EXPECT_TRUE(bubble->isWindow());
    EXPECT_TRUE(bubble->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(bubble->label()->text(), text) << "10000 pixels of room";
    // With no parent widget to delete the bubble, the test has to do it.
    delete bubble;
}

TEST(Notification, FadeDeletesTheBubble)
{
    QWidget window;
    window.resize(400, 300);
    QPointer<Notification> bubble = Notification::message(QStringLiteral("Gone"), &window);
    bubble->fade();
    // Deletion comes later, from the event loop, so the loop lets events run for up to 100 waits
    // of 10 ms and stops once the QPointer turns null.
    for (int i = 0; i < 100 && bubble; ++i)
        QTest::qWait(10);
    EXPECT_TRUE(bubble.isNull());
}
