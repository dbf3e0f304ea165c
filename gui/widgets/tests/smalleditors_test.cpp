/*
 * Drives several small input widgets with key presses, mouse events and direct calls, then
 * compares their state and the signals caught by QSignalSpy. Most cases fix which input a widget
 * handles itself, which it hands to its owner and which it ignores. The font field takes its
 * dialog from a static chooser, so a test replaces it and resets it afterwards.
 */
#include "addremovebutton.h"
#include "clocklabel.h"
#include "combolineedit.h"
#include "fontedit.h"
#include "optionwidget.h"
#include "plaintextedit.h"

#include <QFontDatabase>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

TEST(FontEdit, TypedTextBecomesAFont)
{
    const QString defaultFamily = QFont().family();
    // A family other than the default is needed, or the third case could not tell a recognised
    // name from the fallback. The first installed family is taken unless it is the default, then
    // the second; value() gives an empty string if there is none, which the ASSERT catches.
    const QString other = QFontDatabase::families().value(0) == defaultFamily ? QFontDatabase::families().value(1)
                                                                               : QFontDatabase::families().value(0);
    ASSERT_FALSE(other.isEmpty());
    const int defaultSize = QFont().pointSize();
    struct Case { QString typed; QString family; int size; QString shown; };
    // Unknown families fall back to the default one but keep the typed size. A missing size, or
    // one with too many digits for an int, falls back to the default size. The field then shows
    // the font it settled on, so "No Such Family 11" becomes "Default 11".
    const Case cases[] = {
        {"Default 14", defaultFamily, 14, "Default 14"},
        {"No Such Family 11", defaultFamily, 11, "Default 11"},
        {other, other, defaultSize, QStringLiteral("%1 %2").arg(other).arg(defaultSize)},
        {"Default 99999999999", defaultFamily, defaultSize, QStringLiteral("Default %1").arg(defaultSize)},
    };
    FontEdit edit;
    for (const Case &c : cases) {
        edit.lineEdit()->setText(c.typed);
        // Setting the text alone isn't relied on to change the font; updateFont reads the text and
        // writes the tidied form back.
        edit.updateFont();
        EXPECT_EQ(edit.currentFont().family(), c.family) << c.typed.toStdString();
        EXPECT_EQ(edit.currentFont().pointSize(), c.size) << c.typed.toStdString();
        EXPECT_EQ(edit.lineEdit()->text(), c.shown) << c.typed.toStdString();
    }
    QFont big;
    big.setPointSize(30);
    edit.setCurrentFont(big);
    EXPECT_EQ(edit.lineEdit()->text(), "Default 30");
}

TEST(FontEdit, DialogThroughTheChooser)
{
    FontEdit edit;
    // An empty family means the default one, so only the size is set here.
    edit.setCurrentFont(QString(), 12);
    QFont chosen;
    chosen.setPointSize(17);
    FontEdit::setChooser([&](QWidget *, const QFont &current) -> std::optional<QFont> {
        EXPECT_EQ(current.pointSize(), 12);
        return chosen;
    });
    edit.selectFont();
    EXPECT_EQ(edit.currentFont().pointSize(), 17);
    // An empty optional stands for a cancelled dialog and must leave the font at 17.
    FontEdit::setChooser([](QWidget *, const QFont &) -> std::optional<QFont> { return std::nullopt; });
    edit.selectFont();
    EXPECT_EQ(edit.currentFont().pointSize(), 17) << "cancelled";
    FontEdit::setChooser({});
}

TEST(ClockLabel, ClicksAdjustOnlyWhenAdjustable)
{
    ClockLabel label;
    // At a width of 200, x = 150 lies in the right half, which adds time, and x = 20 in the left
    // half, which takes it away. A plain press changes the clock by 60, one with Control by 1.
    label.resize(200, 60);
    QSignalSpy adjusted(&label, &ClockLabel::clockAdjusted);
    QTest::mouseClick(&label, Qt::LeftButton, Qt::NoModifier, QPoint(150, 30));
    EXPECT_EQ(adjusted.size(), 0);
    label.adjustable = true;
    struct Case { QPoint at; Qt::KeyboardModifiers modifiers; int amount; };
    for (const Case &c : {Case{{150, 30}, Qt::ControlModifier, 1}, Case{{150, 30}, Qt::NoModifier, 60},
                          Case{{20, 30}, Qt::NoModifier, -60}, Case{{20, 30}, Qt::ControlModifier, -1}}) {
        QTest::mousePress(&label, Qt::LeftButton, c.modifiers, c.at);
        // takeFirst needs a non-empty list, so the count is asserted first. Taking the entry also
        // empties the spy for the next case.
        ASSERT_EQ(adjusted.size(), 1);
        EXPECT_EQ(adjusted.takeFirst().at(0).toInt(), c.amount);
    }
    QTest::mousePress(&label, Qt::RightButton, Qt::NoModifier, QPoint(150, 30));
    EXPECT_EQ(adjusted.size(), 0);
}

TEST(ComboLineEdit, NavigationKeysGoToTheOwner)
{
    ComboLineEdit edit;
    edit.setText("abc");
    edit.setCursorPosition(3);
    QSignalSpy pressed(&edit, &ComboLineEdit::keyPressed);
    QTest::keyClick(&edit, Qt::Key_Up);
    QTest::keyClick(&edit, Qt::Key_PageDown);
    ASSERT_EQ(pressed.size(), 2);
    EXPECT_EQ(pressed.at(0).at(0).toInt(), int(Qt::Key_Up));
    EXPECT_EQ(pressed.at(1).at(0).toInt(), int(Qt::Key_PageDown));
    // The navigation keys are reported and leave the cursor alone, while Left is handled by the
    // line edit and not reported.
    EXPECT_EQ(edit.cursorPosition(), 3);
    QTest::keyClick(&edit, Qt::Key_Left);
    EXPECT_EQ(edit.cursorPosition(), 2);
    EXPECT_EQ(pressed.size(), 2);
}

TEST(PlainTextEdit, ReturnAloneInsertsNothingControlReturnOneLine)
{
    PlainTextEdit edit;
    edit.setPlainText("ab");
    edit.moveCursor(QTextCursor::End);
    QTest::keyClick(&edit, Qt::Key_Return);
    // Qt has separate key codes for the main Return key and the keypad's Enter, so both are tried.
    QTest::keyClick(&edit, Qt::Key_Enter);
    EXPECT_EQ(edit.toPlainText(), "ab");
    QTest::keyClick(&edit, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(edit.toPlainText(), "ab\n");
    QTest::keyClick(&edit, Qt::Key_Return, Qt::ShiftModifier);
    // Three characters were there, "ab" and one line break, and Shift+Return adds a fourth.
    EXPECT_EQ(edit.toPlainText().size(), 4) << "other modifiers keep the base behaviour";
}

TEST(OptionWidget, PagesAndValues)
{
    OptionWidget widget;
    widget.addCombo("kind", {"a", "b"});
    QSpinBox *spin = widget.addSpinBox("number", 1, 10, " s");
    widget.addLineEdit("text");
    widget.addEmptyWidget("none");
    EXPECT_EQ(widget.widgetCount(), 4);
    QSignalSpy values(&widget, &OptionWidget::currentValueChanged);
    QSignalSpy indexes(&widget, &OptionWidget::currentIndexChanged);
    widget.setValue(1, 7);
    widget.setValue(2, "hello");
    widget.setValue(0, 1);
    // Each of the three calls changes the value of its page, so each is reported once.
    EXPECT_EQ(values.size(), 3);
    EXPECT_EQ(spin->value(), 7);
    // A combo page gives the index of its choice, not the text: 1 stands for "b".
    EXPECT_EQ(widget.value(0), QVariant(1));
    EXPECT_EQ(widget.value(2), QVariant("hello"));
    widget.setCurrentIndex(3);
    EXPECT_EQ(indexes.size(), 1);
    // The empty page has no editor to read, so its value is an invalid QVariant.
    EXPECT_FALSE(widget.currentValue().isValid());
}

TEST(AddRemoveButton, ButtonsEmitAddAndRemove)
{
    AddRemoveButton buttons;
    QSignalSpy add(&buttons, &AddRemoveButton::add);
    QSignalSpy remove(&buttons, &AddRemoveButton::remove);
    buttons.addButton()->click();
    buttons.removeButton()->click();
    buttons.removeButton()->click();
    EXPECT_EQ(add.size(), 1);
    EXPECT_EQ(remove.size(), 2);
}
