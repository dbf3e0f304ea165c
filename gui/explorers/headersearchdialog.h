// The header search form of "Find header": players with rating ranges, event, site, round,
// dates, ECO, length, results, annotations. It composes one query text in the quick-search
// language and remembers the fields of the last accepted search; the tab runs the search.
#pragma once

#include <dialog.h>

#include <QDate>
#include <QHash>
#include <QPointer>
#include <QVariant>

class Database;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

class HeaderSearchDialog : public Dialog
{
    Q_OBJECT

public:
    explicit HeaderSearchDialog(QWidget *parent = nullptr);

    // The program's one dialog, a child of the main window; made again when that is gone.
    static HeaderSearchDialog *instance();
    void setDatabase(Database *database);
    QString query() const;
    int mode() const;
    void storeSearch();
    void restoreSearch();
    void resetContents();
    void eloEdited(QLineEdit *field);
    void onDateChanged();
    void selectDate();
    void selectEco();

    QString subQuery(const QString &tag, const QLineEdit *field, const QString &defaultValue) const;
    QString lengthQuery() const;
    QString resultQuery() const;
    static QString defaultRatingRange();
    static QString defaultDateRange();
    // The day the date rules take as today; a null date gives back the system's date.
    static void setToday(const QDate &date) { s_today = date; }
    static QDate today() { return s_today.isValid() ? s_today : QDate::currentDate(); }

    QLineEdit *whitePlayer() const { return m_white; }
    QLineEdit *blackPlayer() const { return m_black; }
    QLineEdit *whiteRating() const { return m_whiteElo; }
    QLineEdit *blackRating() const { return m_blackElo; }
    QLineEdit *eventEdit() const { return m_event; }
    QLineEdit *round() const { return m_round; }
    QLineEdit *site() const { return m_site; }
    QLineEdit *dateRange() const { return m_date; }
    QLineEdit *ecoRange() const { return m_eco; }
    QSpinBox *minimumMoves() const { return m_minMoves; }
    QSpinBox *maximumMoves() const { return m_maxMoves; }
    // In the order "1-0", "0-1", "½-½", "*".
    QList<QCheckBox *> resultBoxes() const { return m_results; }
    QCheckBox *variations() const { return m_variations; }
    QCheckBox *comments() const { return m_comments; }
    QLineEdit *commentText() const { return m_commentText; }
    QLineEdit *annotator() const { return m_annotator; }
    QComboBox *searchMode() const { return m_mode; }
    QCheckBox *ignoreColors() const { return m_ignoreColors; }
    QPushButton *resetButton() const { return m_reset; }
    QToolButton *dateButton() const { return m_dateButton; }
    QToolButton *ecoButton() const { return m_ecoButton; }

private:
    // The widgets whose values are remembered.
    QList<QWidget *> fields() const;

    static QPointer<HeaderSearchDialog> s_instance;
    static QDate s_today;
    QHash<QWidget *, QVariant> m_remembered;

    QLineEdit *m_white;
    QLineEdit *m_whiteElo;
    QLineEdit *m_black;
    QLineEdit *m_blackElo;
    QLineEdit *m_event;
    QLineEdit *m_round;
    QLineEdit *m_site;
    QLineEdit *m_date;
    QToolButton *m_dateButton;
    QLineEdit *m_eco;
    QToolButton *m_ecoButton;
    QSpinBox *m_minMoves;
    QSpinBox *m_maxMoves;
    QList<QCheckBox *> m_results;
    QCheckBox *m_variations;
    QCheckBox *m_comments;
    QLineEdit *m_commentText;
    QLineEdit *m_annotator;
    QComboBox *m_mode;
    QCheckBox *m_ignoreColors;
    QPushButton *m_reset;
};
