/*
 * Holds a date range in two calendars that correct each other. Paging or activating a day in one
 * calendar moves the other when the order would break, so the date the user touched last wins. A
 * single click runs no such check, which is why accept compares the dates once more before
 * closing.
 */
#include "daterangedialog.h"

#include "calendardialog.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>

DateRangeDialog::DateRangeDialog(QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("DateRangeDialog"));
    resize(754, 245);
    setWindowTitle(tr("Select date range"));
    auto *layout = new QGridLayout(this);
    layout->setObjectName(QStringLiteral("gridLayout"));
    auto *fromLabel = new QLabel(tr("&From:"), this);
    fromLabel->setObjectName(QStringLiteral("label"));
    auto *toLabel = new QLabel(tr("&To:"), this);
    toLabel->setObjectName(QStringLiteral("label_2"));
    m_fromCalendar = new QCalendarWidget(this);
    m_fromCalendar->setObjectName(QStringLiteral("fromCalendar"));
    m_toCalendar = new QCalendarWidget(this);
    m_toCalendar->setObjectName(QStringLiteral("toCalendar"));
    for (QCalendarWidget *calendar : {m_fromCalendar, m_toCalendar})
        calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    fromLabel->setBuddy(m_fromCalendar);
    toLabel->setBuddy(m_toCalendar);
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(fromLabel, 0, 0);
    layout->addWidget(toLabel, 0, 2);
    layout->addWidget(m_fromCalendar, 1, 0);
    layout->addItem(new QSpacerItem(10, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), 1, 1);
    layout->addWidget(m_toCalendar, 1, 2);
    layout->addWidget(m_buttonBox, 2, 0, 1, 3);
    setTabOrder(m_fromCalendar, m_toCalendar);
    setTabOrder(m_toCalendar, m_buttonBox);

    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &DateRangeDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &DateRangeDialog::reject);
    connect(m_fromCalendar, &QCalendarWidget::currentPageChanged, this, &DateRangeDialog::setStartingDatePage);
    connect(m_toCalendar, &QCalendarWidget::currentPageChanged, this, &DateRangeDialog::setFinishDatePage);
    // The connections cross over: activating a first date adjusts the last one, and the other way
    // round. Unlike in CalendarDialog, activation does not close the dialog, since the other date
    // may still have to be chosen.
    connect(m_fromCalendar, &QCalendarWidget::activated, this, &DateRangeDialog::adjustFinishDate);
    connect(m_toCalendar, &QCalendarWidget::activated, this, &DateRangeDialog::adjustStartingDate);
}

void DateRangeDialog::setStartingDate(const QDate &date)
{
    m_fromCalendar->setSelectedDate(date);
}

QDate DateRangeDialog::startingDate() const
{
    return m_fromCalendar->selectedDate();
}

void DateRangeDialog::setFinishDate(const QDate &date)
{
    m_toCalendar->setSelectedDate(date);
}

QDate DateRangeDialog::finishDate() const
{
    return m_toCalendar->selectedDate();
}

// The day is moved to the new page first, because adjustFinishDate compares the selected dates.
// With a range of 10 to 20 May, paging the first calendar to June selects 10 June, and the last
// date follows to 10 June.
void DateRangeDialog::setStartingDatePage(int year, int month)
{
    CalendarDialog::keepDay(m_fromCalendar, year, month);
    adjustFinishDate();
}

void DateRangeDialog::setFinishDatePage(int year, int month)
{
    CalendarDialog::keepDay(m_toCalendar, year, month);
    adjustStartingDate();
}

// Raises the last date to the first one. Equal dates are left alone, so a range of a single day is
// valid.
void DateRangeDialog::adjustFinishDate()
{
    if (finishDate() < startingDate())
        setFinishDate(startingDate());
}

// The mirror case: the first date comes down to the last one, which stays as chosen.
void DateRangeDialog::adjustStartingDate()
{
    if (finishDate() < startingDate())
        setStartingDate(finishDate());
}

void DateRangeDialog::accept()
{
    // Single clicks leave the dates as clicked: a range is given back in order all the same.
    if (finishDate() < startingDate()) {
        // Kept in a copy, since the next line overwrites the finish date. Clicking 9 March as
        // first and 2 March as last gives back 2 to 9 March.
        const QDate first = finishDate();
        setFinishDate(startingDate());
        setStartingDate(first);
    }
    Dialog::accept();
}
