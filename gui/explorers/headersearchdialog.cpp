/*
 * Builds a search form and turns its fields into one line of search terms. Edited ratings and
 * dates are first brought into a normal form, and a field that still equals its default adds no
 * term, so an untouched form yields an empty query. Resetting, storing and restoring all walk the
 * same list of input widgets found among the dialog's children, so a new input joins them without
 * further code. Defaults that differ from the general rule for a widget's kind are set one by one
 * after that walk.
 */
#include "headersearchdialog.h"

#include <database.h>
#include <daterangedialog.h>
#include <ecobrowserdialog.h>
#include <partialdate.h>
#include <search.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// Becomes null by itself when the dialog is destroyed, for example together with its parent
// window.
QPointer<HeaderSearchDialog> HeaderSearchDialog::s_instance;
QDate HeaderSearchDialog::s_today;

namespace {

// Upper end of the default rating range and the cap for typed ratings. Both must agree, or a range
// left open at the top would no longer equal the default and would add a term.
constexpr int MaximumRating = 4095;

QLabel *buddyLabel(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

// Gives the first top-level QMainWindow, or null when there is none; the shared dialog then has no
// parent.
QWidget *mainWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(widget))
            return widget;
    return nullptr;
}

} // namespace

HeaderSearchDialog::HeaderSearchDialog(QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("HeaderSearchDialog"));
    resize(505, 553);
    setWindowTitle(tr("Header search"));
    auto *layout = new QVBoxLayout(this);

    auto *players = new QGroupBox(tr("Players"), this);
    auto *playersGrid = new QGridLayout(players);
    m_white = new QLineEdit(players);
    m_whiteElo = new QLineEdit(players);
    // Ten characters are enough for the widest normalised range, "4095-4095", which takes nine.
    m_whiteElo->setMaxLength(10);
    m_black = new QLineEdit(players);
    m_blackElo = new QLineEdit(players);
    m_blackElo->setMaxLength(10);
    playersGrid->addWidget(buddyLabel(tr("&White:"), m_white, players), 0, 0);
    playersGrid->addWidget(m_white, 0, 1);
    playersGrid->addWidget(new QLabel(tr("Elo:"), players), 0, 2);
    playersGrid->addWidget(m_whiteElo, 0, 3);
    playersGrid->addWidget(buddyLabel(tr("&Black:"), m_black, players), 1, 0);
    playersGrid->addWidget(m_black, 1, 1);
    playersGrid->addWidget(new QLabel(tr("Elo:"), players), 1, 2);
    playersGrid->addWidget(m_blackElo, 1, 3);
    layout->addWidget(players);

    auto *event = new QGroupBox(tr("Event"), this);
    auto *eventGrid = new QGridLayout(event);
    m_event = new QLineEdit(event);
    m_round = new QLineEdit(event);
    m_round->setMaxLength(6);
    m_round->setMinimumWidth(100);
    m_site = new QLineEdit(event);
    m_date = new QLineEdit(event);
    m_date->setMinimumWidth(160);
    m_dateButton = new QToolButton(event);
    m_dateButton->setIcon(QIcon(QStringLiteral(":/images/calendar.png")));
    m_dateButton->setMaximumHeight(26);
    eventGrid->addWidget(buddyLabel(tr("&Event:"), m_event, event), 0, 0);
    eventGrid->addWidget(m_event, 0, 1);
    eventGrid->addWidget(buddyLabel(tr("&Round:"), m_round, event), 0, 2);
    eventGrid->addWidget(m_round, 0, 3, 1, 2);
    eventGrid->addWidget(buddyLabel(tr("&Site:"), m_site, event), 1, 0);
    eventGrid->addWidget(m_site, 1, 1);
    eventGrid->addWidget(buddyLabel(tr("&Date:"), m_date, event), 1, 2);
    eventGrid->addWidget(m_date, 1, 3);
    eventGrid->addWidget(m_dateButton, 1, 4);
    layout->addWidget(event);

    auto *game = new QGroupBox(tr("Game"), this);
    auto *gameGrid = new QGridLayout(game);
    m_eco = new QLineEdit(game);
    m_eco->setMaxLength(7);
    m_ecoButton = new QToolButton(game);
    m_ecoButton->setText(QStringLiteral("..."));
    auto *ecoRow = new QHBoxLayout;
    ecoRow->addWidget(m_eco);
    ecoRow->addWidget(m_ecoButton);
    ecoRow->addStretch();
    gameGrid->addWidget(buddyLabel(tr("E&CO:"), m_eco, game), 0, 0);
    gameGrid->addLayout(ecoRow, 0, 1);
    m_minMoves = new QSpinBox(game);
    m_maxMoves = new QSpinBox(game);
    // Both boxes share one range, whose ends mean "no limit" to lengthQuery(): 0 in the first box
    // and 999 in the second.
    for (QSpinBox *box : {m_minMoves, m_maxMoves})
        box->setRange(0, 999);
    auto *lengthRow = new QHBoxLayout;
    lengthRow->addWidget(m_minMoves);
    lengthRow->addWidget(new QLabel(QStringLiteral("-"), game));
    lengthRow->addWidget(m_maxMoves);
    lengthRow->addStretch();
    gameGrid->addWidget(buddyLabel(tr("&Length:"), m_minMoves, game), 1, 0);
    gameGrid->addLayout(lengthRow, 1, 1);
    auto *resultRow = new QHBoxLayout;
    // These labels go into the query word for word, so they are left untranslated. The tab order
    // below also counts on exactly four boxes.
    for (const QString &text : {QStringLiteral("1-0"), QStringLiteral("0-1"), QStringLiteral("½-½"), QStringLiteral("*")}) {
        auto *box = new QCheckBox(text, game);
        m_results.append(box);
        resultRow->addWidget(box);
    }
    resultRow->addStretch();
    gameGrid->addWidget(new QLabel(tr("Results:"), game), 2, 0);
    gameGrid->addLayout(resultRow, 2, 1);
    layout->addWidget(game);

    auto *annotations = new QGroupBox(tr("Annotations"), this);
    auto *annotationsGrid = new QGridLayout(annotations);
    m_variations = new QCheckBox(tr("Variations"), annotations);
    m_comments = new QCheckBox(tr("Comments"), annotations);
    m_commentText = new QLineEdit(annotations);
    m_commentText->setPlaceholderText(tr("text to find in comments"));
    m_annotator = new QLineEdit(annotations);
    annotationsGrid->addWidget(m_variations, 0, 1);
    annotationsGrid->addWidget(m_comments, 1, 1);
    annotationsGrid->addWidget(m_commentText, 1, 2);
    annotationsGrid->addWidget(new QLabel(tr("Annotator:"), annotations), 2, 0);
    annotationsGrid->addWidget(m_annotator, 2, 1, 1, 2);
    layout->addWidget(annotations);

    auto *modeRow = new QHBoxLayout;
    m_mode = new QComboBox(this);
    // mode() returns the index of the chosen entry, so the order matters to callers: 0 searches
    // all games, 1 the current filter, 2 adds to it.
    m_mode->addItems({tr("Search all games"), tr("Search current filter"), tr("Add to current filter")});
    m_ignoreColors = new QCheckBox(tr("&Ignore colors"), this);
    modeRow->addWidget(new QLabel(tr("Search mode:"), this));
    modeRow->addWidget(m_mode);
    modeRow->addStretch();
    modeRow->addWidget(m_ignoreColors);
    layout->addLayout(modeRow);
    layout->addStretch();

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Reset,
        Qt::Horizontal, this);
    m_reset = buttons->button(QDialogButtonBox::Reset);
    layout->addWidget(buttons);

    // Tab moves through the fields in this order, which differs from the order of creation: both
    // names come before both ratings. Each pass of the loop links one neighbour to the next.
    QWidget *order[] = {m_white, m_black, m_whiteElo, m_blackElo, m_event, m_round, m_site, m_date, m_dateButton,
        m_eco, m_ecoButton, m_minMoves, m_maxMoves, m_results[0], m_results[1], m_results[2], m_results[3],
        m_variations, m_comments, m_commentText, m_annotator};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Needs every field to exist, as it writes through the member pointers and finds the rest
    // among the children.
    resetContents();
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_whiteElo, &QLineEdit::editingFinished, this, [this] { eloEdited(m_whiteElo); });
    connect(m_blackElo, &QLineEdit::editingFinished, this, [this] { eloEdited(m_blackElo); });
    connect(m_date, &QLineEdit::editingFinished, this, &HeaderSearchDialog::onDateChanged);
    connect(m_dateButton, &QToolButton::clicked, this, &HeaderSearchDialog::selectDate);
    connect(m_reset, &QPushButton::clicked, this, &HeaderSearchDialog::resetContents);
    connect(m_ecoButton, &QToolButton::clicked, this, &HeaderSearchDialog::selectEco);
    // Typing a text to find implies searching comments, so the box is ticked along with it.
    // Clearing the text leaves the box as it is.
    connect(m_commentText, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!text.isEmpty())
            m_comments->setChecked(true);
    });
}

HeaderSearchDialog *HeaderSearchDialog::instance()
{
    // Made on first use, and again if the earlier dialog was destroyed with its main window.
    if (!s_instance)
        s_instance = new HeaderSearchDialog(mainWindow());
    return s_instance;
}

void HeaderSearchDialog::setDatabase(Database *database)
{
    // The dialog is made the parent, which is how the next call finds these completers again among
    // its direct children.
    const auto completer = [this](const QStringList &values) {
        auto *made = new QCompleter(values, this);
        made->setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    };
    // Completers of the previous database go with it.
    for (QCompleter *old : findChildren<QCompleter *>(Qt::FindDirectChildrenOnly))
        old->deleteLater();
    // Must follow the loop above, which would otherwise also delete the new completers. Both
    // player fields share this one, and without a database the lists are empty, so nothing is
    // suggested.
    QCompleter *players = completer(database ? database->tagUniqueValues(TagWhite) : QStringList());
    m_white->setCompleter(players);
    m_black->setCompleter(players);
    m_site->setCompleter(completer(database ? database->tagUniqueValues(TagSite) : QStringList()));
    m_event->setCompleter(completer(database ? database->tagUniqueValues(TagEvent) : QStringList()));
}

QList<QWidget *> HeaderSearchDialog::fields() const
{
    QList<QWidget *> widgets;
    // The search is recursive because the inputs sit inside group boxes. Push buttons and tool
    // buttons match none of the kinds below and are left out.
    for (QWidget *widget : findChildren<QWidget *>()) {
        // The line edit inside a spin box is the spin box's.
        if (qobject_cast<QAbstractSpinBox *>(widget->parentWidget()))
            continue;
        if (qobject_cast<QLineEdit *>(widget) || qobject_cast<QSpinBox *>(widget)
            || qobject_cast<QCheckBox *>(widget) || qobject_cast<QRadioButton *>(widget)
            || qobject_cast<QComboBox *>(widget))
            widgets.append(widget);
    }
    return widgets;
}

void HeaderSearchDialog::resetContents()
{
    // General rule first: texts empty, numbers at their minimum, boxes ticked, the first entry
    // chosen. The lines after the loop override it, so they have to stay behind it. The result
    // boxes keep their tick, which means any result.
    for (QWidget *widget : fields()) {
        if (auto *edit = qobject_cast<QLineEdit *>(widget))
            edit->clear();
        else if (auto *spin = qobject_cast<QSpinBox *>(widget))
            spin->setValue(spin->minimum());
        else if (auto *check = qobject_cast<QCheckBox *>(widget))
            check->setChecked(true);
        else if (auto *combo = qobject_cast<QComboBox *>(widget))
            combo->setCurrentIndex(0);
    }
    // These three texts must be the very strings query() compares with, or a form just reset would
    // already restrict the search.
    m_date->setText(defaultDateRange());
    m_maxMoves->setValue(m_maxMoves->maximum());
    m_whiteElo->setText(defaultRatingRange());
    m_blackElo->setText(defaultRatingRange());
    m_ignoreColors->setChecked(false);
    m_comments->setChecked(false);
    m_variations->setChecked(false);
}

// Keeps each input's value under its widget pointer, overwriting the previous set. The type of the
// value follows the kind of widget, and restoreSearch() reads it back with the same chain of
// casts.
void HeaderSearchDialog::storeSearch()
{
    for (QWidget *widget : fields()) {
        if (auto *edit = qobject_cast<QLineEdit *>(widget))
            m_remembered.insert(widget, edit->text());
        else if (auto *spin = qobject_cast<QSpinBox *>(widget))
            m_remembered.insert(widget, spin->value());
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            m_remembered.insert(widget, button->isChecked());
        else if (auto *combo = qobject_cast<QComboBox *>(widget))
            m_remembered.insert(widget, combo->currentIndex());
    }
}

void HeaderSearchDialog::restoreSearch()
{
    // Before anything has been stored the fields keep what they show; going on would blank them
    // with empty values.
    if (m_remembered.isEmpty())
        return;
    for (QWidget *widget : fields()) {
        const QVariant value = m_remembered.value(widget);
        if (auto *edit = qobject_cast<QLineEdit *>(widget))
            edit->setText(value.toString());
        else if (auto *spin = qobject_cast<QSpinBox *>(widget))
            spin->setValue(value.toInt());
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            button->setChecked(value.toBool());
        else if (auto *combo = qobject_cast<QComboBox *>(widget))
            combo->setCurrentIndex(value.toInt());
    }
}

QString HeaderSearchDialog::defaultRatingRange()
{
    static const QString range = QStringLiteral("0-%1").arg(MaximumRating);
    return range;
}

QString HeaderSearchDialog::defaultDateRange()
{
    // Built on each call because it follows today(): with a day in 2030 it gives "1800-2030".
    return QStringLiteral("1800-%1").arg(today().year());
}

// Rewrites a typed rating as "low-high" with 0 <= low <= high <= 4095. A single number is a lower
// bound, so "2400" becomes "2400-4095", while "-2500" becomes "0-2500". Text that is no number
// counts as 0.
void HeaderSearchDialog::eloEdited(QLineEdit *field)
{
    QString text = field->text();
    if (text.isEmpty() || !text.contains(QLatin1Char('-')))
        text += QStringLiteral("-%1").arg(MaximumRating);
    const QStringList parts = text.split(QLatin1Char('-'));
    bool ok = false;
    int low = parts.value(0).toInt(&ok);
    low = !ok || low <= 0 ? 0 : std::min(low, MaximumRating);
    int high = parts.value(1).toInt(&ok);
    high = !ok ? 0 : std::min(high, MaximumRating);
    // A reversed range collapses onto its lower end: "2600-2400" becomes "2600-2600".
    high = std::max(low, high);
    field->setText(QStringLiteral("%1-%2").arg(low).arg(high));
}

// Normalises the typed date or range. A first part without a year brings back the default range,
// and a start before 1800 is raised to 1800. A single date stays single.
void HeaderSearchDialog::onDateChanged()
{
    const QString text = m_date->text();
    const QStringList parts = text.split(QLatin1Char('-'));
    PartialDate first(parts.value(0));
    if (first.year() == 0) {
        m_date->setText(defaultDateRange());
        return;
    }
    const PartialDate earliest(1800, 0, 0);
    if (first < earliest)
        first = earliest;
    if (!text.contains(QLatin1Char('-'))) {
        m_date->setText(first.toShortString(7));
        return;
    }
    PartialDate second(parts.value(1));
    // An end without a year, as in "1990-", means up to the current year.
    if (second.year() == 0)
        second = PartialDate(today().year(), 0, 0);
    // An end that is not later than the start is replaced by the start, so the range never runs
    // backwards.
    if (!(second > first))
        second = first;
    m_date->setText(QStringLiteral("%1-%2").arg(first.toShortString(7), second.toShortString(7)));
}

void HeaderSearchDialog::selectDate()
{
    const QStringList parts = m_date->text().split(QLatin1Char('-'));
    DateRangeDialog dialog(this);
    const PartialDate first(parts.value(0));
    // The picker is given only those ends that have a year; for the others it keeps its own
    // starting values.
    if (first.year() != 0)
        dialog.setStartingDate(first.date());
    const PartialDate second(parts.value(1));
    if (second.year() != 0)
        dialog.setFinishDate(second.lastDate().date());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Setting the text from code does not emit editingFinished, so onDateChanged() does not run on
    // this range.
    m_date->setText(QStringLiteral("%1-%2").arg(
        PartialDate(dialog.startingDate()).toString(), PartialDate(dialog.finishDate()).toString()));
}

void HeaderSearchDialog::selectEco()
{
    EcoBrowserDialog dialog(this);
    dialog.setEco(m_eco->text());
    if (dialog.exec() == QDialog::Accepted)
        m_eco->setText(dialog.eco());
}

// Gives "tag:text", or an empty string when the field still holds its default. Callers pass {} for
// plain fields: Qt treats a null string as equal to an empty one, so a blank field adds no term.
QString HeaderSearchDialog::subQuery(const QString &tag, const QLineEdit *field, const QString &defaultValue) const
{
    const QString text = field->text();
    if (text == defaultValue)
        return {};
    // Quoted whenever the tokenizer would read the text otherwise: file texts never shape the search.
    return QStringLiteral("%1:%2").arg(tag, Search::quoted(text));
}

// Turns full moves into half-moves. Move n covers half-moves 2n-1 and 2n, so 20 to 40 moves
// becomes "PlyCount:39-80". A minimum of 0 stays 0, since the formula would give -1.
QString HeaderSearchDialog::lengthQuery() const
{
    const int minimum = m_minMoves->value();
    const int maximum = m_maxMoves->value();
    if (minimum == m_minMoves->minimum() && maximum == m_maxMoves->maximum())
        return {};
    return QStringLiteral("PlyCount:%1-%2").arg(minimum == 0 ? 0 : 2 * minimum - 1).arg(2 * maximum);
}

QString HeaderSearchDialog::resultQuery() const
{
    QStringList checked;
    for (QCheckBox *box : m_results)
        if (box->isChecked())
            checked.append(box->text());
    // All boxes ticked excludes nothing, so the term is dropped. With only the first and last
    // ticked the result is "Result:1-0;*".
    if (checked.size() == m_results.size())
        return {};
    return QStringLiteral("Result:") + checked.join(QLatin1Char(';'));
}

QString HeaderSearchDialog::query() const
{
    QString comment;
    if (m_comments->isChecked())
        comment = QStringLiteral("comment:") + Search::quoted(m_commentText->text().trimmed());
    // Unused criteria are empty strings here. Joining them leaves runs of spaces between terms,
    // and the final trim removes those at the ends: with only the colours box ticked the query is
    // just "ignorecolor".
    const QStringList parts = {subQuery(QStringLiteral("White"), m_white, {}),
        subQuery(QStringLiteral("Black"), m_black, {}), subQuery(QStringLiteral("Event"), m_event, {}),
        subQuery(QStringLiteral("Site"), m_site, {}), subQuery(QStringLiteral("Round"), m_round, {}),
        subQuery(QStringLiteral("ECO"), m_eco, {}),
        subQuery(QStringLiteral("WhiteElo"), m_whiteElo, defaultRatingRange()),
        subQuery(QStringLiteral("BlackElo"), m_blackElo, defaultRatingRange()),
        subQuery(QStringLiteral("Annotator"), m_annotator, {}),
        subQuery(QStringLiteral("Date"), m_date, defaultDateRange()), lengthQuery(), resultQuery(),
        m_ignoreColors->isChecked() ? QStringLiteral("ignorecolor") : QString(), comment,
        m_variations->isChecked() ? QStringLiteral("variations:") : QString()};
    return parts.join(QLatin1Char(' ')).trimmed();
}

int HeaderSearchDialog::mode() const
{
    return m_mode->currentIndex();
}
