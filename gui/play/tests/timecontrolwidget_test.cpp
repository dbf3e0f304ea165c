/*
 * Drives the time control editor as a user or its owner would and reads back both its widgets and
 * the TimeControl it builds. Values go in through the combo and spin boxes, found by object name,
 * or through setControl, and come out as the control's text form, such as "300@40". Each test
 * makes its own editor, so each starts from the defaults that the first one pins.
 */
#include "timecontrolwidget.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

// Gives null when no spin box has this object name, and the tests use the result unchecked, so
// renaming a box in the widget crashes them.
QSpinBox *spin(TimeControlWidget &editor, const char *name)
{
    return editor.findChild<QSpinBox *>(QLatin1String(name));
}

QComboBox *modes(TimeControlWidget &editor)
{
    return editor.findChild<QComboBox *>(QStringLiteral("timeModeCombo"));
}

} // namespace

TEST(TimeControlWidgetTest, FreshEditorOffersFortyMovesInFiveMinutes)
{
    TimeControlWidget editor;
    EXPECT_EQ(modes(editor)->currentText(), QStringLiteral("Time per given moves"));
    const TimeControl control = editor.control();
    EXPECT_EQ(control.mode(), TimePerPeriod);
    // The editor counts minutes but the control holds seconds: 5 * 60 = 300.
    EXPECT_EQ(control.time(White), 300);
    EXPECT_EQ(control.time(Black), 300);
    EXPECT_EQ(control.moves(), 40);
    EXPECT_EQ(control.toString(), QStringLiteral("300@40"));
}

TEST(TimeControlWidgetTest, ModeShowsOnlyItsSpinBoxesAndReports)
{
    TimeControlWidget editor;
    // Without this the isVisible checks would fail even for the boxes in use, since a child of a
    // window that isn't shown counts as hidden.
    editor.show();
    QSignalSpy mode(&editor, &TimeControlWidget::modeChanged);
    QSignalSpy changed(&editor, &TimeControlWidget::changed);
    // The enum value serves as the combo index, so the entries must keep the order of
    // TimeControlMode.
    modes(editor)->setCurrentIndex(GameTimeWithIncrement);
    ASSERT_EQ(mode.size(), 1);
    EXPECT_EQ(mode.at(0).at(0).value<TimeControlMode>(), GameTimeWithIncrement);
    EXPECT_GE(changed.size(), 1);
    EXPECT_TRUE(spin(editor, "timeIncrementSpin")->isVisible());
    EXPECT_FALSE(spin(editor, "timeMovesSpin")->isVisible());
    EXPECT_FALSE(spin(editor, "timeMoveSpin")->isVisible());
    spin(editor, "timeIncrementSpin")->setValue(3);
    EXPECT_EQ(editor.control().toString(), QStringLiteral("300+3"));

    modes(editor)->setCurrentIndex(TimePerMove);
    EXPECT_FALSE(spin(editor, "timeSpin")->isVisible());
    EXPECT_TRUE(spin(editor, "timeMoveSpin")->isVisible());
}

TEST(TimeControlWidgetTest, TenthOfASecondPerMoveBothWays)
{
    TimeControlWidget editor;
    modes(editor)->setCurrentIndex(TimePerMove);
    QSpinBox *moveTime = spin(editor, "timeMoveSpin");
    // The box holds whole numbers, so its 0 stands for a tenth of a second.
    EXPECT_EQ(moveTime->value(), 0);
    EXPECT_EQ(moveTime->text(), QStringLiteral("0.1 s."));
    EXPECT_EQ(editor.control().toString(), QStringLiteral("m0.1"));

    // Moves the box off 0 first, so that the 0 found below must come from setControl.
    moveTime->setValue(7);
    editor.setControl(TimeControl(QStringLiteral("m0.1")));
    EXPECT_EQ(moveTime->value(), 0);
    EXPECT_EQ(modes(editor)->currentIndex(), int(TimePerMove));
}

TEST(TimeControlWidgetTest, SetControlShowsWholeMinutesOfTheSmallerTime)
{
    struct Case
    {
        const char *text;
        TimeControlMode mode;
        int minutes;
    };
    // Seconds are cut to whole minutes: 90 / 60 shows 1, and 300:900 shows 300 / 60 = 5.
    for (const Case &c : {Case{"300:900", GameTime, 5}, Case{"900:300+2", GameTimeWithIncrement, 5},
             Case{"90", GameTime, 1}, Case{"5400@40", TimePerPeriod, 90}}) {
        TimeControlWidget editor;
        QSignalSpy mode(&editor, &TimeControlWidget::modeChanged);
        editor.setControl(TimeControl(QString::fromLatin1(c.text)));
        EXPECT_EQ(modes(editor)->currentIndex(), int(c.mode)) << c.text;
        EXPECT_EQ(spin(editor, "timeSpin")->value(), c.minutes) << c.text;
        // Holds for 5400@40 too, though a fresh editor is already in that mode: setControl reports
        // the mode even when it stays the same.
        EXPECT_EQ(mode.size(), 1) << c.text;
    }
    TimeControlWidget editor;
    editor.setControl(TimeControl(QStringLiteral("900:300+2")));
    EXPECT_EQ(spin(editor, "timeIncrementSpin")->value(), 2);
    editor.setControl(TimeControl(QStringLiteral("5400@30")));
    EXPECT_EQ(spin(editor, "timeMovesSpin")->value(), 30);
    EXPECT_EQ(editor.control().toString(), QStringLiteral("5400@30"));
}
