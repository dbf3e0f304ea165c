#include "calendardialog.h"
#include "daterangedialog.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>
#include <qstringprinter.h>

namespace {

QCalendarWidget *calendar(QWidget &dialog, const char *name)
{
    return dialog.findChild<QCalendarWidget *>(QLatin1String(name));
}

// The navigation arrows of a calendar, as the user pages with them.
void page(QCalendarWidget *calendar, int months)
{
    const char *name = months < 0 ? "qt_calendar_prevmonth" : "qt_calendar_nextmonth";
    auto *arrow = calendar->findChild<QToolButton *>(QLatin1String(name));
    for (int i = 0; i < std::abs(months); ++i)
        arrow->click();
}

// A double click on the calendar's selected day.
void doubleClickSelected(QCalendarWidget *calendar)
{
    auto *view = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    const QPoint centre = view->visualRect(view->currentIndex()).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, centre);
}

void selectByClick(QCalendarWidget *calendar, const QDate &date)
{
    // What a single click on a day does: the selection changes and nothing else runs.
    calendar->setSelectedDate(date);
}

} // namespace

TEST(CalendarDialog, PagingKeepsTheDayWithinTheMonth)
{
    const struct
    {
        int year;
        int february;
    } cases[] = {{2023, 28}, {2024, 29}, {1900, 28}, {2000, 29}};
    for (const auto &c : cases) {
        CalendarDialog dialog;
        dialog.setDate(QDate(c.year, 3, 31));
        QCalendarWidget *widget = calendar(dialog, "calendarWidget");
        page(widget, -1);
        EXPECT_EQ(dialog.date(), QDate(c.year, 2, c.february)) << c.year;
        page(widget, 1);
        EXPECT_EQ(dialog.date(), QDate(c.year, 3, c.february)) << c.year;
        EXPECT_EQ(widget->monthShown(), 3);
    }
    CalendarDialog dialog;
    dialog.setDate(QDate(2024, 3, 15));
    page(calendar(dialog, "calendarWidget"), -1);
    EXPECT_EQ(dialog.date(), QDate(2024, 2, 15));
}

TEST(CalendarDialog, InvalidDateKeepsTodayAndTodayButtonTurnsThePage)
{
    CalendarDialog dialog;
    dialog.setDate(QDate());
    EXPECT_EQ(dialog.date(), QDate::currentDate());
    EXPECT_EQ(calendar(dialog, "calendarWidget")->verticalHeaderFormat(), QCalendarWidget::NoVerticalHeader);

    dialog.setDate(QDate(1990, 6, 4));
    dialog.show();
    QPushButton *today = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Reset);
    EXPECT_EQ(today->text(), QStringLiteral("Today"));
    today->click();
    EXPECT_EQ(dialog.date(), QDate::currentDate());
    EXPECT_EQ(calendar(dialog, "calendarWidget")->monthShown(), QDate::currentDate().month());
    EXPECT_TRUE(dialog.isVisible());
}

TEST(CalendarDialog, DoubleClickAcceptsTheDay)
{
    CalendarDialog dialog;
    dialog.setDate(QDate(2021, 11, 9));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    doubleClickSelected(calendar(dialog, "calendarWidget"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.date(), QDate(2021, 11, 9));
}

TEST(DateRangeDialog, ActivatingOrPagingKeepsTheRangeInOrder)
{
    DateRangeDialog dialog;
    dialog.setStartingDate(QDate(2020, 1, 10));
    dialog.setFinishDate(QDate(2020, 3, 31));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QCalendarWidget *from = calendar(dialog, "fromCalendar");
    QCalendarWidget *to = calendar(dialog, "toCalendar");

    // A first date activated after the last one moves the last one to it; the dialog stays.
    selectByClick(from, QDate(2020, 4, 20));
    doubleClickSelected(from);
    EXPECT_EQ(dialog.finishDate(), QDate(2020, 4, 20));
    EXPECT_TRUE(dialog.isVisible());

    // Paging the second calendar before the first date moves the first date back to it.
    page(to, -2);
    EXPECT_EQ(dialog.finishDate(), QDate(2020, 2, 20));
    EXPECT_EQ(dialog.startingDate(), QDate(2020, 2, 20));

    // Paging the first calendar past the last date moves the last date along.
    dialog.setFinishDate(QDate(2020, 3, 31));
    page(from, 3);
    EXPECT_EQ(dialog.startingDate(), QDate(2020, 5, 20));
    EXPECT_EQ(dialog.finishDate(), QDate(2020, 5, 20));

    // A last date activated before the first one moves the first one to it.
    selectByClick(to, QDate(2020, 5, 2));
    doubleClickSelected(to);
    EXPECT_EQ(dialog.startingDate(), QDate(2020, 5, 2));
    EXPECT_TRUE(dialog.isVisible());
}

TEST(DateRangeDialog, OkOrdersDatesLeftOutOfOrderBySingleClicks)
{
    DateRangeDialog dialog;
    dialog.setStartingDate(QDate(2019, 6, 1));
    dialog.setFinishDate(QDate(2019, 6, 30));
    selectByClick(calendar(dialog, "fromCalendar"), QDate(2019, 6, 25));
    selectByClick(calendar(dialog, "toCalendar"), QDate(2019, 6, 5));
    EXPECT_EQ(dialog.startingDate(), QDate(2019, 6, 25));

    dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.startingDate(), QDate(2019, 6, 5));
    EXPECT_EQ(dialog.finishDate(), QDate(2019, 6, 25));
}
