/*
 * Wraps a calendar widget whose selected date is the dialog's result. Page changes go through
 * changePage to keepDay, which moves the selection onto the page shown; keepDay is static because
 * the date range dialog applies it to its own calendars.
 */
#include "calendardialog.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

CalendarDialog::CalendarDialog(QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("CalendarDialog"));
    resize(426, 223);
    setWindowTitle(tr("Select date"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("calendarWidget"));
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setNavigationBarVisible(true);
    layout->addWidget(m_calendar);
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Reset,
                                       Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    m_buttonBox->button(QDialogButtonBox::Reset)->setText(tr("Today"));
    layout->addWidget(m_buttonBox);

    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &CalendarDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &CalendarDialog::reject);
    // The Reset button emits neither accepted nor rejected, so its click is connected directly and
    // the dialog stays open.
    connect(m_buttonBox->button(QDialogButtonBox::Reset), &QPushButton::clicked, this, &CalendarDialog::setToday);
    connect(m_calendar, &QCalendarWidget::currentPageChanged, this, &CalendarDialog::changePage);
    // A double click or Enter on a day picks it and closes the dialog.
    connect(m_calendar, &QCalendarWidget::activated, this, &CalendarDialog::accept);
}

void CalendarDialog::setDate(const QDate &date)
{
    if (date.isValid())
        m_calendar->setSelectedDate(date);
}

QDate CalendarDialog::date() const
{
    return m_calendar->selectedDate();
}

void CalendarDialog::keepDay(QCalendarWidget *calendar, int year, int month)
{
    const int day = calendar->selectedDate().day();
    // The day is cut to the month's length: from 31 January, paging to February 2023 gives min(31,
    // 28) = 28. The cut day is then the selected one, so paging on to March gives 28, not 31.
    calendar->setSelectedDate(QDate(year, month, std::min(day, QDate(year, month, 1).daysInMonth())));
}

void CalendarDialog::changePage(int year, int month)
{
    keepDay(m_calendar, year, month);
}

void CalendarDialog::setToday()
{
    m_calendar->setSelectedDate(QDate::currentDate());
}
