// Picks a first and a last date side by side. Activating a day or paging either calendar
// keeps the first date no later than the last; OK puts them in order in any case.
#pragma once

#include "dialog.h"

#include <QDate>

class QCalendarWidget;
class QDialogButtonBox;

class DateRangeDialog : public Dialog
{
    Q_OBJECT

public:
    explicit DateRangeDialog(QWidget *parent = nullptr);

    void setStartingDate(const QDate &date);
    QDate startingDate() const;
    void setFinishDate(const QDate &date);
    QDate finishDate() const;

public slots:
    void setStartingDatePage(int year, int month);
    void setFinishDatePage(int year, int month);
    void adjustFinishDate();
    void adjustStartingDate();
    void accept() override;

private:
    QCalendarWidget *m_fromCalendar;
    QCalendarWidget *m_toCalendar;
    QDialogButtonBox *m_buttonBox;
};
