/*
 * Edits the tags of one game in a form. setTags() spreads a tag list over the fields and the
 * table, and tags() builds a new list from what they hold; nothing is written back to a game here.
 * The constructor has buildForm() create the widgets before it connects them. Taking over the
 * previous header and resetting both end in setTags(). The FEN has no field and travels in m_fen
 * from one direction to the other.
 */
#include "editheaderdialog.h"

#include "calendardialog.h"

#include <addremovebutton.h>
#include <configuration.h>
#include <database.h>
#include <fontawesome.h>
#include <headerproposal.h>
#include <helperrequest.h>
#include <partialdate.h>
#include <services.h>
#include <tabwidget.h>
#include <tagcompleter.h>
#include <tagstablewidget.h>

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int HighestRating = 4095;
// Captions of the result buttons, read as UTF-8. This array, the two below and m_resultButtons
// share one index: helperResponse() relies on 0 being White's win and 2 Black's, buildForm() on 3
// being the open result.
const char *const ResultTexts[4] = {"1-0", "\u00bd-\u00bd", "0-1", "*"};
// What the buttons stand for in a header: a draw is "1/2-1/2" in PGN.
const char *const ResultValues[4] = {"1-0", "1/2-1/2", "0-1", "*"};
const char *const ResultNames[4] = {"result1Button", "result5Button", "result0Button", "resultNoneButton"};

QLineEdit *lineEdit(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

QLabel *label(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *shown = new QLabel(text, parent);
    shown->setBuddy(buddy);
    return shown;
}

// 0 stands for no rating: tags() writes a rating tag only for values above it.
QSpinBox *ratingSpin(const char *name, QWidget *parent)
{
    auto *spin = new QSpinBox(parent);
    spin->setObjectName(QLatin1String(name));
    spin->setRange(0, HighestRating);
    spin->setSpecialValueText(QStringLiteral("0"));
    spin->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    spin->setValue(0);
    return spin;
}

QToolButton *calendarButton(const char *name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(QIcon(QStringLiteral(":/images/calendar.png")));
    return button;
}

// The text form of a typed date: unknown parts as "??", no readable year as "????.??.??".
QString normalDate(const QString &text)
{
    return PartialDate(text).toString();
}

// Text that is not wholly a decimal number counts as unrated: "2450" gives 2450, while "2450?" and
// an empty tag give 0.
int ratingOf(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

// m_previousGame is a 1-based game number, with 0 for none. Game 5 gets 4 and game 1 gets 0; a
// game not stored yet gets the last stored one, so 120 in a database of 120 games, or 0 without a
// database.
EditHeaderDialog::EditHeaderDialog(Database *database, int game, QWidget *parent)
    : Dialog(parent)
    , m_database(database)
    , m_previousGame(game != 0 ? game - 1 : (database ? int(database->size()) : 0))
{
    m_helper = new HelperRequest(this);
    buildForm();

    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this, this, &EditHeaderDialog::accept);
    m_ecoEdit->setReadOnly(Services::configuration()->boolValue(Configuration::advancedOverwriteEco));
    // The validator checks typing only and takes capitals alone, such as "B90". Text from
    // setTags() isn't held to it, so tags() still has to turn the code into capitals.
    static const QRegularExpression eco(QStringLiteral("[A-E]\\d\\d"));
    m_ecoEdit->setValidator(new QRegularExpressionValidator(eco, m_ecoEdit));

    m_swapButton->setFixedWidth(m_swapButton->sizeHint().height());
    m_swapButton->setIcon(FontAwesome::icon(IconRefresh, m_swapButton->iconSize(), Qt::black));

    // RestoreDefaults and Reset have no effect of their own in a button box, so both are connected
    // here. The first is relabelled and stays disabled when there is no earlier game.
    QPushButton *previous = m_buttonBox->button(QDialogButtonBox::RestoreDefaults);
    previous->setText(tr("Use previous header"));
    previous->setEnabled(m_previousGame != 0);
    connect(previous, &QPushButton::clicked, this, &EditHeaderDialog::usePreviousHeader);
    connect(m_buttonBox->button(QDialogButtonBox::Reset), &QPushButton::clicked, this, &EditHeaderDialog::resetTags);

    addCompletion(m_whiteEdit, m_database, QStringLiteral("Player"));
    addCompletion(m_blackEdit, m_database, QStringLiteral("Player"));
    addCompletion(m_siteEdit, m_database, QStringLiteral("Site"));
    addCompletion(m_eventEdit, m_database, QStringLiteral("Event"));

    connect(m_dateButton, &QToolButton::clicked, this, &EditHeaderDialog::selectDate);
    connect(m_eventDateButton, &QToolButton::clicked, this, &EditHeaderDialog::selectEventDate);
    // The signal comes on Return or when the focus leaves, so a half-typed date isn't rewritten
    // while the user is still typing.
    connect(m_dateEdit, &QLineEdit::editingFinished, this, [this] { dateEdited(m_dateEdit); });
    connect(m_eventDateEdit, &QLineEdit::editingFinished, this, [this] { dateEdited(m_eventDateEdit); });
    connect(m_addRemoveButton, &AddRemoveButton::add, m_tagsTable, &TagsTableWidget::addEmptyTag);
    connect(m_addRemoveButton, &AddRemoveButton::remove, m_tagsTable, &TagsTableWidget::removeTag);
    connect(m_helper, &HelperRequest::received, this, &EditHeaderDialog::helperResponse);
    connect(m_tagsTable->model(), &QAbstractItemModel::dataChanged, this, &EditHeaderDialog::updateExtraTabTitle);
    connect(m_tagsTable->model(), &QAbstractItemModel::rowsRemoved, this, &EditHeaderDialog::updateExtraTabTitle);
    connect(m_swapButton, &QPushButton::clicked, this, &EditHeaderDialog::swapPlayers);
    // The table is invisible while the first page is shown, so the shortcut then does nothing
    // instead of adding a row out of sight.
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal), this, this, [this] {
        if (m_tagsTable->isVisible())
            m_tagsTable->addEmptyTag();
    });

    m_tabWidget->setCurrentIndex(0);
    m_whiteEdit->setFocus();
}

// Creates the widgets and their layout; the constructor connects the signals other than OK and
// Cancel. updateExtraTabTitle() depends on the extra tags being the second page added.
void EditHeaderDialog::buildForm()
{
    setObjectName(QStringLiteral("EditHeaderDialog"));
    resize(569, 534);
    setSizeGripEnabled(true);
    setWindowTitle(tr("Edit header"));
    auto *layout = new QVBoxLayout(this);
    m_tabWidget = new TabWidget(this);
    m_tabWidget->setObjectName(QStringLiteral("tabWidget"));
    layout->addWidget(m_tabWidget);
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Reset
                                           | QDialogButtonBox::RestoreDefaults,
                                       Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttonBox);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &EditHeaderDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &EditHeaderDialog::reject);

    auto *standard = new QWidget;
    standard->setObjectName(QStringLiteral("standardTab"));
    auto *pageLayout = new QVBoxLayout(standard);

    m_playersGroup = new QGroupBox(tr("Players"), standard);
    m_playersGroup->setObjectName(QStringLiteral("playersGroup"));
    auto *players = new QGridLayout(m_playersGroup);
    m_whiteEdit = lineEdit("whiteEdit", m_playersGroup);
    m_whiteEloSpin = ratingSpin("whiteEloSpin", m_playersGroup);
    m_blackEdit = lineEdit("blackEdit", m_playersGroup);
    m_blackEloSpin = ratingSpin("blackEloSpin", m_playersGroup);
    m_swapButton = new QPushButton(m_playersGroup);
    m_swapButton->setObjectName(QStringLiteral("swapButton"));
    m_swapButton->setFlat(true);
    m_swapButton->setToolTip(tr("Swap players"));
    players->addWidget(label(tr("&White:"), m_whiteEdit, m_playersGroup), 0, 0);
    players->addWidget(m_whiteEdit, 0, 1);
    players->addWidget(new QLabel(tr("Elo:"), m_playersGroup), 0, 2);
    players->addWidget(m_whiteEloSpin, 0, 3);
    players->addWidget(m_swapButton, 0, 4, 2, 1);
    players->addWidget(label(tr("&Black:"), m_blackEdit, m_playersGroup), 1, 0);
    players->addWidget(m_blackEdit, 1, 1);
    players->addWidget(new QLabel(tr("Elo:"), m_playersGroup), 1, 2);
    players->addWidget(m_blackEloSpin, 1, 3);
    pageLayout->addWidget(m_playersGroup);

    auto *tournamentGroup = new QGroupBox(tr("Tournament"), standard);
    tournamentGroup->setObjectName(QStringLiteral("tournamentGroup"));
    auto *tournament = new QGridLayout(tournamentGroup);
    m_eventEdit = lineEdit("eventEdit", tournamentGroup);
    m_siteEdit = lineEdit("siteEdit", tournamentGroup);
    m_eventDateEdit = lineEdit("eventDateEdit", tournamentGroup);
    m_eventDateEdit->setFixedWidth(100);
    m_eventDateButton = calendarButton("eventDateButton", tournamentGroup);
    tournament->addWidget(label(tr("&Event:"), m_eventEdit, tournamentGroup), 0, 0);
    tournament->addWidget(m_eventEdit, 0, 1, 1, 4);
    tournament->addWidget(label(tr("&Site:"), m_siteEdit, tournamentGroup), 1, 0);
    tournament->addWidget(m_siteEdit, 1, 1);
    tournament->addWidget(label(tr("E&vent date:"), m_eventDateEdit, tournamentGroup), 1, 2);
    tournament->addWidget(m_eventDateEdit, 1, 3);
    tournament->addWidget(m_eventDateButton, 1, 4);
    pageLayout->addWidget(tournamentGroup);

    auto *gameGroup = new QGroupBox(tr("Game Information"), standard);
    gameGroup->setObjectName(QStringLiteral("gameGroup"));
    auto *gameLayout = new QGridLayout(gameGroup);
    m_roundEdit = lineEdit("roundEdit", gameGroup);
    m_roundEdit->setMinimumWidth(75);
    m_ecoEdit = lineEdit("ecoEdit", gameGroup);
    m_ecoEdit->setMinimumWidth(50);
    m_ecoEdit->setMaximumWidth(60);
    m_dateEdit = lineEdit("dateEdit", gameGroup);
    m_dateEdit->setMaximumWidth(100);
    m_dateButton = calendarButton("dateButton", gameGroup);
    m_ecoLabel = label(tr("E&CO:"), m_ecoEdit, gameGroup);
    gameLayout->addWidget(label(tr("&Round:"), m_roundEdit, gameGroup), 0, 0);
    gameLayout->addWidget(m_roundEdit, 0, 1);
    gameLayout->addWidget(m_ecoLabel, 0, 2);
    gameLayout->addWidget(m_ecoEdit, 0, 3);
    gameLayout->addWidget(label(tr("&Date:"), m_dateEdit, gameGroup), 0, 4);
    gameLayout->addWidget(m_dateEdit, 0, 5);
    gameLayout->addWidget(m_dateButton, 0, 6);
    m_resultLabel = new QLabel(tr("Result:"), gameGroup);
    gameLayout->addWidget(m_resultLabel, 1, 0);
    auto *results = new QHBoxLayout;
    // Checking one button unchecks the others, so code that sets a result need only check the new
    // one. With "*" checked below, tags() finds one result even if nobody picks any.
    m_resultGroup = new QButtonGroup(this);
    m_resultGroup->setExclusive(true);
    for (int i = 0; i < 4; ++i) {
        m_resultButtons[i] = new QRadioButton(QString::fromUtf8(ResultTexts[i]), gameGroup);
        m_resultButtons[i]->setObjectName(QLatin1String(ResultNames[i]));
        m_resultGroup->addButton(m_resultButtons[i]);
        results->addWidget(m_resultButtons[i]);
    }
    results->addStretch();
    m_resultButtons[3]->setChecked(true);
    gameLayout->addLayout(results, 1, 1, 1, 6);
    pageLayout->addWidget(gameGroup);
    pageLayout->addStretch();
    m_tabWidget->addTab(standard, tr("Standard tags"));

    auto *extra = new QWidget;
    extra->setObjectName(QStringLiteral("extraTab"));
    auto *extraLayout = new QVBoxLayout(extra);
    m_tagsTable = new TagsTableWidget(extra);
    m_tagsTable->setObjectName(QStringLiteral("tagsTableWidget"));
    m_tagsTable->setColumnCount(2);
    m_tagsTable->setHorizontalHeaderLabels({tr("Tag"), tr("Value")});
    m_tagsTable->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                                 | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    m_tagsTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tagsTable->horizontalHeader()->setDefaultSectionSize(120);
    m_tagsTable->horizontalHeader()->setStretchLastSection(true);
    m_tagsTable->verticalHeader()->hide();
    extraLayout->addWidget(m_tagsTable);
    m_addRemoveButton = new AddRemoveButton(extra);
    m_addRemoveButton->setObjectName(QStringLiteral("addRemoveButton"));
    extraLayout->addWidget(m_addRemoveButton);
    m_tabWidget->addTab(extra, tr("Extra tags"));

    // Each widget is linked to the next, 18 pairs for 19 entries. This has to follow both addTab()
    // calls, because setTabOrder() needs widgets of the same window and the pages have no parent
    // before.
    QWidget *order[] = {m_whiteEdit, m_whiteEloSpin, m_blackEdit, m_blackEloSpin, m_swapButton, m_eventEdit,
                        m_siteEdit, m_eventDateEdit, m_eventDateButton, m_roundEdit, m_ecoEdit, m_dateEdit,
                        m_dateButton, m_resultButtons[0], m_resultButtons[1], m_resultButtons[2],
                        m_resultButtons[3], m_tabWidget, m_tagsTable};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
}

void EditHeaderDialog::setTags(const TagList &tags)
{
    m_whiteEdit->setText(tags.value(TagWhite));
    m_blackEdit->setText(tags.value(TagBlack));
    m_eventEdit->setText(tags.value(TagEvent));
    m_siteEdit->setText(tags.value(TagSite));
    m_roundEdit->setText(tags.value(TagRound));
    m_ecoEdit->setText(tags.value(TagECO));
    m_whiteEloSpin->setValue(ratingOf(tags.value(TagWhiteElo)));
    m_blackEloSpin->setValue(ratingOf(tags.value(TagBlackElo)));
    m_dateEdit->setText(normalDate(tags.value(TagDate)));
    m_eventDateEdit->setText(normalDate(tags.value(TagEventDate)));
    const QString result = tags.value(TagResult);
    // Accepts the PGN value as well as the caption, so both "1/2-1/2" and "½-½" check the draw. A
    // missing or unknown result matches nothing and leaves the button checked before, so
    // resetTags() has to pass "*".
    for (int i = 0; i < 4; ++i) {
        if (result == QLatin1String(ResultValues[i]) || result == m_resultButtons[i]->text())
            m_resultButtons[i]->setChecked(true);
    }
    // No field shows the FEN; it is kept for tags() and resetTags(), which would otherwise lose
    // the start position.
    m_fen = tags.value(TagFEN);
    m_tagsTable->setTags(tags);
    updateExtraTabTitle();
}

// Fixed fields go in first and table rows after, since a row is taken only for a tag without a
// value by then.
TagList EditHeaderDialog::tags() const
{
    TagList tags;
    tags.setValue(TagWhite, m_whiteEdit->text());
    tags.setValue(TagBlack, m_blackEdit->text());
    tags.setValue(TagEvent, m_eventEdit->text());
    tags.setValue(TagSite, m_siteEdit->text());
    tags.setValue(TagRound, m_roundEdit->text());
    // A date typed into a field that still has the focus is normalised here too.
    tags.setValue(TagDate, normalDate(m_dateEdit->text()));
    const QString eventDate = normalDate(m_eventDateEdit->text());
    if (!eventDate.startsWith(QLatin1Char('?')))
        tags.setValue(TagEventDate, eventDate);
    for (int i = 0; i < 4; ++i) {
        if (m_resultButtons[i]->isChecked())
            tags.setValue(TagResult, QLatin1String(ResultValues[i]));
    }
    tags.setValue(TagECO, m_ecoEdit->text().toUpper());
    if (m_whiteEloSpin->value() > 0)
        tags.setValue(TagWhiteElo, m_whiteEloSpin->text());
    if (m_blackEloSpin->value() > 0)
        tags.setValue(TagBlackElo, m_blackEloSpin->text());
    tags.setValue(TagFEN, m_fen);
    for (int row = 0; row < m_tagsTable->rowCount(); ++row) {
        const QTableWidgetItem *name = m_tagsTable->item(row, 0);
        const QTableWidgetItem *value = m_tagsTable->item(row, 1);
        if (!name || !value)
            continue;
        // A row only fills a gap: one named after a player tag is ignored while that field has
        // text, and of two rows with the same name the first with a value wins.
        if (tags.value(name->text(), QString()).isEmpty())
            tags.setValue(name->text(), value->text());
    }
    return tags;
}

// Hiding changes no values: tags() still reads the hidden fields. Event, site, round and both
// dates stay visible, and adjustSize() fits the dialog to what is left.
void EditHeaderDialog::showIndividualTags(bool show)
{
    m_playersGroup->setVisible(show);
    m_ecoLabel->setVisible(show);
    m_ecoEdit->setVisible(show);
    m_resultLabel->setVisible(show);
    for (QRadioButton *button : m_resultButtons)
        button->setVisible(show);
    adjustSize();
}

void EditHeaderDialog::evaluate(const Board &board)
{
    m_helper->query(HelperRequest::PositionResult, board);
}

void EditHeaderDialog::addCompletion(QLineEdit *field, const Database *database, const QString &category)
{
    auto *completer = new TagCompleter(database, category, field);
    // textEdited comes from typing only, so setText() from setTags() or from a chosen entry
    // doesn't open the list again.
    connect(field, &QLineEdit::textEdited, completer, [completer](const QString &text) {
        completer->setPrefix(text);
        completer->complete();
    });
    // activated is overloaded for text and index, hence qOverload. The index is needed because the
    // field gets the entry's UserRole value, which may differ from the text shown in the list.
    connect(completer, qOverload<const QModelIndex &>(&QCompleter::activated), field,
            [field](const QModelIndex &index) { field->setText(index.data(Qt::UserRole).toString()); });
}

// The check stands beside the disabled button because a public slot can be called from elsewhere.
// The current tags are read from the form before setTags() overwrites it.
void EditHeaderDialog::usePreviousHeader()
{
    if (!m_database || m_previousGame == 0)
        return;
    const Game previous = m_database->gameHeader(m_previousGame);
    setTags(LastHeader(previous.tags()).tags(tags()));
}

// Empties the form except for the FEN. setTags() replaces m_fen with what the list holds, so the
// FEN has to be passed in again or the game would lose its start position.
void EditHeaderDialog::resetTags()
{
    TagList tags;
    tags.setValue(TagResult, QStringLiteral("*"));
    if (!m_fen.isEmpty())
        tags.setValue(TagFEN, m_fen);
    setTags(tags);
}

void EditHeaderDialog::selectDate()
{
    selectDateOf(m_dateEdit);
}

void EditHeaderDialog::selectEventDate()
{
    selectDateOf(m_eventDateEdit);
}

void EditHeaderDialog::selectDateOf(QLineEdit *field)
{
    CalendarDialog calendar(this);
    PartialDate shown(field->text());
    // Unknown month or day: the calendar starts on the first.
    if (shown.isValid())
        calendar.setDate(QDate(shown.year(), std::max(shown.month(), 1), std::max(shown.day(), 1)));
    if (calendar.exec() == QDialog::Accepted)
        field->setText(PartialDate(calendar.date()).toString());
}

// setText() doesn't emit editingFinished, so the slot isn't triggered again by its own change.
void EditHeaderDialog::dateEdited(QLineEdit *field)
{
    field->setText(normalDate(field->text()));
}

// Exchanges names and ratings only; the result and the rows of the second page stay as they are.
void EditHeaderDialog::swapPlayers()
{
    const QString white = m_whiteEdit->text();
    m_whiteEdit->setText(m_blackEdit->text());
    m_blackEdit->setText(white);
    const int whiteElo = m_whiteEloSpin->value();
    m_whiteEloSpin->setValue(m_blackEloSpin->value());
    m_blackEloSpin->setValue(whiteElo);
}

// Empty rows don't count: 5 rows with 2 empty ones give 3 in the title. With none filled the plain
// title returns.
void EditHeaderDialog::updateExtraTabTitle()
{
    const int extra = m_tagsTable->rowCount() - m_tagsTable->emptyCount();
    m_tabWidget->setTabText(1, extra != 0 ? tr("%n extra tags", nullptr, extra) : tr("Extra tags"));
}

// Only a win moves the selection, replacing whatever has been chosen by then; a draw or any other
// answer leaves it alone.
void EditHeaderDialog::helperResponse(const QList<QString> &lines)
{
    switch (HelperResponse::result(lines)) {
    case WhiteWins:
        m_resultButtons[0]->setChecked(true);
        break;
    case BlackWins:
        m_resultButtons[2]->setChecked(true);
        break;
    default:
        break;
    }
}
