/*
 * Checks four small text widgets: a line edit that must be opened for editing and then confirmed,
 * a browser that selects links, a label that picks tooltips by pattern, and a delegate that paints
 * elided text. The line edit is worked with clicks and key presses and watched through its signal.
 * The delegate only paints, so it draws into an image whose pixels are then searched by colour.
 * Each test builds its own widgets, so their order doesn't matter.
 */
#include "lineeditwidget.h"
#include "textbrowser.h"
#include "textitemdelegate.h"
#include "tooltiplabel.h"

#include <appenvironment.h>

#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

TEST(LineEditWidget, EscapeRestoresConfirmEmits)
{
    LineEditWidget widget;
    widget.setText(QStringLiteral("Kasparov"));
    // Attached after setText(), so the counts below cover editing alone.
    QSignalSpy edited(&widget, &LineEditWidget::textEdited);
    EXPECT_TRUE(widget.lineEdit()->isReadOnly());
    EXPECT_FALSE(widget.isEditing());

    widget.editButton()->click();
    EXPECT_TRUE(widget.isEditing());
    // With everything selected the first key replaces the old name; without a selection the keys
    // would be inserted into it.
    widget.lineEdit()->selectAll();
    QTest::keyClicks(widget.lineEdit(), QStringLiteral("Karpov"));
    EXPECT_EQ(widget.text(), QStringLiteral("Kasparov")); // the old name while editing
    // Escape drops the typed text and emits nothing, so listeners never learn of the abandoned
    // edit.
    QTest::keyClick(widget.lineEdit(), Qt::Key_Escape);
    EXPECT_FALSE(widget.isEditing());
    EXPECT_EQ(widget.text(), QStringLiteral("Kasparov"));
    EXPECT_EQ(edited.count(), 0);

    widget.startEditing();
    widget.lineEdit()->setText(QStringLiteral("Karpov"));
    // Return commits: text() changes only now, and the signal carries the new text once.
    QTest::keyClick(widget.lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(widget.isEditing());
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(edited.at(0).at(0).toString(), QStringLiteral("Karpov"));
    EXPECT_EQ(widget.text(), QStringLiteral("Karpov"));
}

TEST(LineEditWidget, ARejectingValidatorDisablesConfirmAndReadOnlyHidesEdit)
{
    LineEditWidget widget;
    // The line edit is passed as parent because setValidator() doesn't take ownership. The pattern
    // must match the whole text: "Tal" passes, "tal" fails at its first letter.
    widget.lineEdit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Z][a-z]+")),
                                                                    widget.lineEdit()));
    widget.setText(QStringLiteral("Tal"));
    widget.startEditing();
    EXPECT_TRUE(widget.confirmButton()->isEnabled());
    // setText() bypasses the check that blocks typed characters, so a text the validator rejects
    // can be put in place here.
    widget.lineEdit()->setText(QStringLiteral("tal"));
    EXPECT_FALSE(widget.confirmButton()->isEnabled());

    // Set while an edit is still open, which must end it too. The checks use isHidden() because
    // the widget is never shown, and isVisible() would be false in either state.
    widget.setReadOnly(true);
    EXPECT_FALSE(widget.isEditing());
    EXPECT_TRUE(widget.editButton()->isHidden());
    widget.setReadOnly(false);
    EXPECT_FALSE(widget.editButton()->isHidden());
}

TEST(TextBrowser, SelectAnchorTakesConsecutiveFragmentsOfTheLink)
{
    TextBrowser browser;
    browser.resize(300, 200);
    // The bold "!" has its own character format, so the document stores "e4" and "!" as separate
    // fragments with the same target. The selection has to join them and stop before the space.
    browser.setHtml(QStringLiteral("<p>1. <a href=\"move:1\">e4</a><a href=\"move:1\"><b>!</b></a> "
                                   "<a href=\"move:2\">e5</a></p>"));
    browser.selectAnchor(QStringLiteral("move:1"));
    EXPECT_EQ(browser.textCursor().selectedText(), QStringLiteral("e4!"));
    browser.selectAnchor(QStringLiteral("move:2"));
    EXPECT_EQ(browser.textCursor().selectedText(), QStringLiteral("e5"));
    // No such link: the cursor stays.
    browser.selectAnchor(QStringLiteral("move:9"));
    EXPECT_EQ(browser.textCursor().selectedText(), QStringLiteral("e5"));
}

TEST(ToolTipLabel, TooltipsInTheOrderRegistered)
{
    ToolTipLabel label;
    label.addTooltip(QRegularExpression(QStringLiteral("^Event$")), QStringLiteral("Show tournament table"));
    EXPECT_EQ(label.tooltipFor(QStringLiteral("Site")), QString());
    label.addTooltip(QRegularExpression(QStringLiteral("^.*$")), QStringLiteral("Show games"));
    // "Event" matches both patterns and gets the text of the one added first; "Site" matches only
    // the second.
    EXPECT_EQ(label.tooltipFor(QStringLiteral("Event")), QStringLiteral("Show tournament table"));
    EXPECT_EQ(label.tooltipFor(QStringLiteral("Site")), QStringLiteral("Show games"));
    label.clearTooltips();
    EXPECT_EQ(label.tooltipFor(QStringLiteral("Event")), QString());
}

namespace {

// Makes drawDisplay() public, so that the test can paint a text without a view or a model.
class Delegate : public TextItemDelegate
{
public:
    using TextItemDelegate::drawDisplay;
};

// The rightmost column holding a pixel of that colour; -1 when none.
int rightmost(const QImage &image, QRgb colour)
{
    int found = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == colour)
                found = std::max(found, x);
        }
    }
    return found;
}

} // namespace

TEST(TextItemDelegate, ElidesAtTheRightAndUsesTheHighlightedTextWhenSelected)
{
    Delegate delegate;
    QStyleOptionViewItem option;
    option.font = QFont(QStringLiteral("DejaVu Sans"), 10);
    // rightmost() compares colours exactly, and smoothed glyph edges would be blends of text and
    // background that it doesn't count.
    option.font.setStyleStrategy(QFont::NoAntialias);
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.palette.setColor(QPalette::Text, Qt::green);
    option.palette.setColor(QPalette::HighlightedText, Qt::red);
    option.state = QStyle::State_Enabled;
    // The image is 200 wide but the cell only 80, so text that wasn't shortened would leave pixels
    // beyond the cell and be found.
    const QRect cell(0, 0, 80, 20);
    const QString text = QStringLiteral("Kasparov, Garry - Karpov, Anatoly");
    const int margin = delegate.itemMargin(option);

    QImage image(200, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // pixels are read.
        QPainter painter(&image);
        delegate.drawDisplay(&painter, option, cell, text);
    }
    const int right = rightmost(image, QColor(Qt::green).rgb());
    EXPECT_GT(right, 0);
    EXPECT_LT(right, cell.width() - margin);

    option.state |= QStyle::State_Selected;
    // Wipes the green of the first pass; otherwise the last check, that no green is left, would
    // fail.
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        delegate.drawDisplay(&painter, option, cell, text);
    }
    EXPECT_GT(rightmost(image, QColor(Qt::red).rgb()), 0);
    EXPECT_EQ(rightmost(image, QColor(Qt::green).rgb()), -1);
}
