/*
 * Checks that the dialog reports the minutes to add while adding time is chosen and 0 once
 * resigning is chosen; the spin box cuts the 200 set here down to 90.
 */
#include "forfeitdialog.h"

#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

TEST(ForfeitDialogTest, AddsTheChosenMinutesOrNothingOnAcceptingTheForfeit)
{
    ForfeitDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Out of time"));
    EXPECT_TRUE(dialog.findChild<QRadioButton *>(QStringLiteral("addTimeRadio"))->isChecked());
    EXPECT_EQ(dialog.addedTime(), 1);
    auto *minutes = dialog.findChild<QSpinBox *>(QStringLiteral("timeSpin"));
    minutes->setValue(5);
    EXPECT_EQ(dialog.addedTime(), 5);
    minutes->setValue(200);
    EXPECT_EQ(dialog.addedTime(), 90);
    dialog.findChild<QRadioButton *>(QStringLiteral("resignRadio"))->setChecked(true);
    EXPECT_EQ(dialog.addedTime(), 0);
}
