// Picks one calendar date. Paging to another month keeps the chosen day of the month, so the
// navigation arrows move the selection along.
#pragma once

#include "dialog.h"

#include <QDate>

class QCalendarWidget;
class QDialogButtonBox;

class CalendarDialog : public Dialog
{
    Q_OBJECT

public:
    explicit CalendarDialog(QWidget *parent = nullptr);

    // An invalid date leaves the selection as it was (today in a new dialog).
    void setDate(const QDate &date);
    QDate date() const;

    // Selects the day of the calendar's selected date on the page shown (year, month), or the
    // last day of that month when it is shorter.
    static void keepDay(QCalendarWidget *calendar, int year, int month);

public slots:
    void changePage(int year, int month);
    void setToday();

private:
    QCalendarWidget *m_calendar;
    QDialogButtonBox *m_buttonBox;
};
