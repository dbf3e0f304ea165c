/*
 * Builds the form for an engine match, fills it from the stored settings, checks it on OK and
 * turns it into a Match. Engines, books, limits and start positions are read from the widgets when
 * they are needed, so the widgets hold the state, and their change signals keep the preview, the
 * ranges and the visible fields up to date. The caller runs exec and then asks match() for the
 * result; accept first makes sure that there is a position to play from, and saveSettings runs on
 * the accepted signal. The database box always ends with the entry for opening another file, and
 * several methods depend on that.
 */
#include "matchdialog.h"

#include "timecontrolwidget.h"

#include <bookcombobox.h>
#include <configuration.h>
#include <configurationmapper.h>
#include <database.h>
#include <databasefactory.h>
#include <databaselist.h>
#include <enginecombobox.h>
#include <enginelist.h>
#include <extension.h>
#include <paths.h>
#include <services.h>
#include <shellmessages.h>
#include <timecontrol.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <array>

namespace {

// Marks a book choice that stands for the engine's own book; engineData turns it into the OwnBook
// option.
const QString internalPrefix = QStringLiteral("internal:");

Configuration *matchSettings()
{
    return Services::configuration();
}

// Every widget of the form carries its name, so that styles and tests find it.
template <typename Widget>
Widget *matchFormWidget(Widget *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

// The order matters: the widgets must exist before they are connected, and the connections and the
// mapper must be in place before restoreSettings writes the stored values, so that dependent
// fields follow them.
MatchDialog::MatchDialog(DatabaseList *databases, QWidget *parent)
    : Dialog(parent)
    , m_defaultPattern(tr("%1-%2 match (%n games, %t)"))
    , m_enginesGroup(QStringLiteral("EngineMatchEngines"))
{
    buildForm();
    m_whiteBook->setOnlineEnabled(false);
    m_blackBook->setOnlineEnabled(false);
    // The limit boxes start unchecked and toggled reports changes only, so the spin boxes have to
    // begin hidden to agree with them.
    m_whiteEloSpin->hide();
    m_blackEloSpin->hide();
    m_tabs->setCurrentIndex(0);

    const QString stored = matchSettings()->textValue(Configuration::engineMatchDatabase);
    if (databases)
        for (Database *database : databases->databases())
            addDatabase(database, database->filename() == stored);
    // Entries are inserted above the last one, which was current from the start, so it stays
    // current unless the stored database was found. Index 0 then picks a real database, if there
    // is one.
    if (m_databaseCombo->currentIndex() == m_databaseCombo->count() - 1)
        m_databaseCombo->setCurrentIndex(0);

    // The signal comes only after accept has passed its checks, so a refused or cancelled form
    // stores nothing through saveSettings.
    connect(this, &QDialog::accepted, this, &MatchDialog::saveSettings);
    for (EngineComboBox *combo : {m_engine1, m_engine2}) {
        connect(combo, &EngineComboBox::engineChanged, this, &MatchDialog::updateEventPreview);
        connect(combo, &EngineComboBox::engineChanged, this, &MatchDialog::updatePondering);
    }
    connect(m_engine1, &EngineComboBox::engineChanged, this, [this] { updateEloLimit(White); });
    connect(m_engine2, &EngineComboBox::engineChanged, this, [this] { updateEloLimit(Black); });
    // Each book box refreshes the other, so that a book list changed in one is also up to date in
    // the other.
    connect(m_whiteBook, &BookComboBox::listUpdated, m_blackBook, &BookComboBox::updateList);
    connect(m_blackBook, &BookComboBox::listUpdated, m_whiteBook, &BookComboBox::updateList);
    connect(m_positionCombo, &QComboBox::currentIndexChanged, this, &MatchDialog::positionChanged);
    // The activated signal reports choices of the user only. Code that sets the index itself, as
    // openDatabase does through addDatabase, has to call databaseChanged afterwards.
    connect(m_databaseCombo, &QComboBox::activated, this, &MatchDialog::databaseChanged);
    connect(m_eventEdit, &QLineEdit::textChanged, this, &MatchDialog::updateEventPreview);
    connect(m_roundsSpin, &QSpinBox::valueChanged, this, &MatchDialog::updateEventPreview);
    connect(m_timeControl, &TimeControlWidget::changed, this, &MatchDialog::updateEventPreview);
    connect(m_whiteEloCheck, &QCheckBox::toggled, m_whiteEloSpin, &QWidget::setVisible);
    connect(m_blackEloCheck, &QCheckBox::toggled, m_blackEloSpin, &QWidget::setVisible);

    // The mapper ties widgets with plain values to their configuration keys. Values that need
    // converting, such as the mode, books, engines and event pattern, are handled in saveSettings
    // and restoreSettings.
    m_mapper = new ConfigurationMapper(QStringLiteral("MatchDialog"), this);
    m_mapper->add(m_roundsSpin, Configuration::engineMatchGames);
    m_mapper->add(m_reverseCheck, Configuration::engineMatchSwitchColors);
    m_mapper->add(m_ponder1, Configuration::engineMatchWhitePonder);
    m_mapper->add(m_ponder2, Configuration::engineMatchBlackPonder);
    m_mapper->add(m_whiteEloCheck, Configuration::engineMatchWhiteEloLimit);
    m_mapper->add(m_blackEloCheck, Configuration::engineMatchBlackEloLimit);
    m_mapper->add(m_whiteEloSpin, Configuration::engineMatchWhiteElo);
    m_mapper->add(m_blackEloSpin, Configuration::engineMatchBlackElo);
    m_mapper->add(m_plySpin, Configuration::engineMatchGamesPly);
    m_mapper->add(m_gameSpin, Configuration::engineMatchGamesStart);
    m_mapper->add(m_evaluationCombo, Configuration::engineMatchEvaluation);
    m_mapper->add(m_saveClockCheck, Configuration::engineMatchSaveClock);
    m_mapper->add(m_adjudicationCheck, Configuration::engineMatchAdjudication);
    restoreSettings();
}

// Creates the widgets and sets their fixed ranges and texts. Apart from the two buttons nothing is
// connected here, so setting first values triggers none of the update methods.
void MatchDialog::buildForm()
{
    setObjectName(QStringLiteral("MatchDialog"));
    setWindowTitle(tr("Engine match"));
    resize(665, 538);
    auto *layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    layout->addWidget(m_tabs);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &MatchDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &MatchDialog::reject);

    auto *basic = new QWidget;
    basic->setObjectName(QStringLiteral("basicTab"));
    auto *basicLayout = new QVBoxLayout(basic);
    m_tabs->addTab(basic, tr("Basic"));

    auto *engines = new QGroupBox(tr("Engines:"), basic);
    engines->setObjectName(QStringLiteral("whiteGroup"));
    auto *grid = new QGridLayout(engines);
    // The names of one row's widgets: side label, engine, book label, book, ponder, Elo check, Elo spin.
    using RowNames = std::array<const char *, 7>;
    // Builds one side's row and hands the new widgets back through the pointer references, so the
    // same code fills the members for White and for Black. The names must be given in the order
    // listed above.
    auto engineRow = [&](int row, const QString &side, const RowNames &names, EngineComboBox *&engine,
                             BookComboBox *&book, QCheckBox *&ponder, QCheckBox *&eloCheck, QSpinBox *&eloSpin) {
        grid->addWidget(matchFormWidget(new QLabel(side, engines), names[0]), row, 0);
        engine = matchFormWidget(new EngineComboBox(engines), names[1]);
        grid->addWidget(engine, row, 1);
        grid->addWidget(matchFormWidget(new QLabel(tr("Book:"), engines), names[2]), row, 2);
        book = matchFormWidget(new BookComboBox(engines), names[3]);
        grid->addWidget(book, row, 3);
        ponder = matchFormWidget(new QCheckBox(tr("Ponder"), engines), names[4]);
        grid->addWidget(ponder, row, 4);
        eloCheck = matchFormWidget(new QCheckBox(tr("Elo limit"), engines), names[5]);
        grid->addWidget(eloCheck, row, 5);
        eloSpin = matchFormWidget(new QSpinBox(engines), names[6]);
        // A provisional range; updateEloLimit replaces it when the chosen engine states its own
        // limits.
        eloSpin->setRange(1000, 3000);
        eloSpin->setSingleStep(100);
        eloSpin->setValue(3000);
        grid->addWidget(eloSpin, row, 6);
    };
    engineRow(0, tr("White:"),
        {"whiteLabel", "engine1ComboBox", "whiteBookLabel", "whiteBookCombo", "ponder1Check", "whiteEloCheck", "whiteEloSpin"},
        m_engine1, m_whiteBook, m_ponder1, m_whiteEloCheck, m_whiteEloSpin);
    engineRow(1, tr("Black:"),
        {"blackLabel", "engine2ComboBox", "blackBookLabel", "blackBookCombo", "ponder2Check", "blackEloCheck", "blackEloSpin"},
        m_engine2, m_blackBook, m_ponder2, m_blackEloCheck, m_blackEloSpin);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    basicLayout->addWidget(engines);

    auto *time = new QGroupBox(tr("Time control:"), basic);
    time->setObjectName(QStringLiteral("timeGroup"));
    auto *timeLayout = new QHBoxLayout(time);
    m_timeControl = new TimeControlWidget(time);
    m_timeControl->setObjectName(QStringLiteral("timeControlWidget"));
    timeLayout->addWidget(m_timeControl);
    basicLayout->addWidget(time);

    auto *games = new QGroupBox(tr("Games:"), basic);
    games->setObjectName(QStringLiteral("matchGroup"));
    auto *gamesGrid = new QGridLayout(games);
    gamesGrid->addWidget(matchFormWidget(new QLabel(tr("Starting position:"), games), "positionLabel"), 0, 0);
    m_positionCombo = matchFormWidget(new QComboBox(games), "positionCombo");
    // The mode is kept as item data, not taken from the index, because exec may remove the
    // "Current" entry and shift those after it.
    m_positionCombo->addItem(tr("Standard"), Standard);
    m_positionCombo->addItem(tr("Current"), Current);
    m_positionCombo->addItem(tr("Subsequent from database"), Subsequent);
    m_positionCombo->addItem(tr("Random from database"), Random);
    gamesGrid->addWidget(m_positionCombo, 0, 1, 1, 2);
    gamesGrid->addWidget(matchFormWidget(new QLabel(tr("Rounds:"), games), "roundsLabel"), 1, 0);
    m_roundsSpin = matchFormWidget(new QSpinBox(games), "roundsSpin");
    m_roundsSpin->setRange(1, 10000);
    m_roundsSpin->setValue(1);
    gamesGrid->addWidget(m_roundsSpin, 1, 1);
    m_reverseCheck = matchFormWidget(new QCheckBox(tr("Reverse colors"), games), "reverseCheck");
    gamesGrid->addWidget(m_reverseCheck, 1, 2);
    basicLayout->addWidget(games);

    m_databaseGroup = new QGroupBox(tr("Database"), basic);
    m_databaseGroup->setObjectName(QStringLiteral("databaseGroup"));
    auto *databaseGrid = new QGridLayout(m_databaseGroup);
    databaseGrid->addWidget(matchFormWidget(new QLabel(tr("Database:"), m_databaseGroup), "databaseLabel"), 0, 0);
    m_databaseCombo = matchFormWidget(new QComboBox(m_databaseGroup), "databaseCombo");
    // This entry carries no database and must remain the last one: currentDatabase treats the last
    // index as no choice, and databaseChanged opens the file dialog for it.
    m_databaseCombo->addItem(tr("Select another database..."));
    databaseGrid->addWidget(m_databaseCombo, 0, 1);
    m_gameLabel = matchFormWidget(new QLabel(tr("Starting game:"), m_databaseGroup), "gameLabel");
    databaseGrid->addWidget(m_gameLabel, 1, 0);
    m_gameSpin = matchFormWidget(new QSpinBox(m_databaseGroup), "gameSpin");
    // Games are numbered from 1; databaseChanged sets the upper end to the size of the chosen
    // database.
    m_gameSpin->setMinimum(1);
    databaseGrid->addWidget(m_gameSpin, 1, 1);
    databaseGrid->addWidget(matchFormWidget(new QLabel(tr("Starting ply:"), m_databaseGroup), "plyLabel"), 2, 0);
    m_plySpin = matchFormWidget(new QSpinBox(m_databaseGroup), "plySpin");
    // QSpinBox shows the special text at its minimum, so -1 reads as the end of the game. 0 is the
    // position a game starts from, and higher values count plies from there.
    m_plySpin->setRange(-1, 300);
    m_plySpin->setValue(-1);
    m_plySpin->setSpecialValueText(tr("End of the game"));
    databaseGrid->addWidget(m_plySpin, 2, 1);
    basicLayout->addWidget(m_databaseGroup);
    basicLayout->addStretch();

    auto *advanced = new QWidget;
    advanced->setObjectName(QStringLiteral("advancedTab"));
    auto *advancedLayout = new QVBoxLayout(advanced);
    m_tabs->addTab(advanced, tr("Advanced"));
    auto *details = new QGroupBox(tr("Match details:"), advanced);
    details->setObjectName(QStringLiteral("detailsGroup"));
    auto *detailsGrid = new QGridLayout(details);
    detailsGrid->addWidget(matchFormWidget(new QLabel(tr("Save analysis:"), details), "label"), 0, 0);
    m_evaluationCombo = matchFormWidget(new QComboBox(details), "evaluationCombo");
    m_evaluationCombo->addItems({tr("None"), tr("Only evaluation"), tr("Line and evaluation")});
    detailsGrid->addWidget(m_evaluationCombo, 0, 1);
    m_saveClockCheck = matchFormWidget(new QCheckBox(tr("Save clock"), details), "saveClockCheck");
    detailsGrid->addWidget(m_saveClockCheck, 1, 0, 1, 2);
    m_adjudicationCheck = matchFormWidget(new QCheckBox(tr("Enable adjudication"), details), "adjudicationCheck");
    detailsGrid->addWidget(m_adjudicationCheck, 2, 0, 1, 2);
    detailsGrid->setColumnStretch(2, 1);
    advancedLayout->addWidget(details);
    auto *event = new QGroupBox(tr("Event:"), advanced);
    event->setObjectName(QStringLiteral("eventGroup"));
    auto *eventGrid = new QGridLayout(event);
    eventGrid->addWidget(matchFormWidget(new QLabel(tr("Pattern:"), event), "eventLabel"), 0, 0);
    m_eventEdit = matchFormWidget(new QLineEdit(event), "eventEdit");
    m_eventEdit->setMinimumWidth(250);
    m_eventEdit->setToolTip(
            tr("%1 and %2 will be replaced by engine names, %n by number of games and %t by time control used"));
    eventGrid->addWidget(m_eventEdit, 0, 1);
    eventGrid->addWidget(matchFormWidget(new QLabel(tr("Preview:"), event), "previewLabel"), 1, 0);
    m_previewEventText = matchFormWidget(new QLabel(event), "previewEventText");
    QFont bold = m_previewEventText->font();
    bold.setWeight(QFont::Bold);
    m_previewEventText->setFont(bold);
    eventGrid->addWidget(m_previewEventText, 1, 1);
    advancedLayout->addWidget(event);
    advancedLayout->addStretch();
}

QString MatchDialog::timeControlText() const
{
    return m_timeControl->control().toString();
}

void MatchDialog::setTimeControlText(const QString &text)
{
    m_timeControl->setControl(TimeControl(text));
}

// Reads the mode from the item data, so it stays right after an entry has been removed.
MatchDialog::Mode MatchDialog::currentMode() const
{
    return Mode(m_positionCombo->currentData().toInt());
}

// Adapts the form to what is available just before it is shown. The game has to be set before this
// call, because without one the "Current" entry is taken out of the list.
int MatchDialog::exec()
{
    // Sets the visible fields and the game range for the restored mode. The dialog isn't visible
    // yet, so databaseChanged won't open the file dialog from here.
    positionChanged();
    if (!m_game) {
        const int current = m_positionCombo->findData(Current);
        if (current >= 0) {
            // A stored "Current" start without a game falls back to the standard position.
            if (m_positionCombo->currentIndex() == current)
                m_positionCombo->setCurrentIndex(m_positionCombo->findData(Standard));
            m_positionCombo->removeItem(current);
        }
    }
    return Dialog::exec();
}

// Closes the dialog only if the match has something to start from. Each refusal returns before
// Dialog::accept, so the form stays open with its values and the accepted signal isn't sent.
void MatchDialog::accept()
{
    const Mode mode = currentMode();
    if (mode == Current && m_game) {
        if (m_game->position().isEndOfGame()) {
            //: Displayed in case of mate/stalemate
            ShellMessages::warning(tr("Current position is final and cannot be played"), tr("Error"));
            return;
        }
    }
    if (mode == Subsequent || mode == Random) {
        // With reversed colors each start position serves two games, so half as many are needed,
        // rounded up: 5 rounds need 3 positions, and so do 6. match() counts in the same way.
        const int count = m_reverseCheck->isChecked() ? (m_roundsSpin->value() + 1) / 2 : m_roundsSpin->value();
        // The games are loaded here only to see that at least one start position results; match()
        // loads them again for the match itself.
        if (loadGames(m_gameSpin->value(), count, m_plySpin->value(), mode).isEmpty()) {
            // The match would have no start position to play.
            ShellMessages::warning(tr("The chosen database gives no start position: choose a database, a starting game or "
                                      "a starting ply where the games are not over yet."),
                    tr("Error"));
            return;
        }
    }
    Dialog::accept();
}

void MatchDialog::saveSettings()
{
    Configuration *config = matchSettings();
    // The Mode number is stored, not the index in the box, so the values of the enum must stay as
    // they are for old settings to be read correctly.
    config->setValue(Configuration::engineMatchMode, int(currentMode()));
    config->setValue(Configuration::engineMatchWhiteBook, m_whiteBook->currentBook());
    config->setValue(Configuration::engineMatchBlackBook, m_blackBook->currentBook());
    config->setValue(Configuration::engineMatchTime, timeControlText());
    // The default pattern is translated text. Storing it as empty lets restoreSettings put in the
    // default of the language then in use, while a pattern of the user's own is kept word for
    // word.
    config->setValue(Configuration::engineMatchTitle, m_eventEdit->text() == m_defaultPattern ? QString() : m_eventEdit->text());
    Database *database = currentDatabase();
    config->setValue(Configuration::engineMatchDatabase, database ? database->filename() : QString());
    // The order is the only sign of the side: White's engine first, Black's second, as
    // restoreSettings expects.
    EngineList engines;
    engines << m_engine1->engineData() << m_engine2->engineData();
    engines.save(m_enginesGroup);
}

void MatchDialog::restoreSettings()
{
    Configuration *config = matchSettings();
    m_mapper->restore();
    // findData gives -1 for a mode that isn't in the list, and the first entry is chosen then.
    const int mode = m_positionCombo->findData(config->intValue(Configuration::engineMatchMode));
    m_positionCombo->setCurrentIndex(std::max(0, mode));
    m_whiteBook->setCurrentBook(config->textValue(Configuration::engineMatchWhiteBook), 1);
    m_blackBook->setCurrentBook(config->textValue(Configuration::engineMatchBlackBook), 1);
    setTimeControlText(config->textValue(Configuration::engineMatchTime));
    const QString pattern = config->textValue(Configuration::engineMatchTitle);
    m_eventEdit->setText(pattern.isEmpty() ? m_defaultPattern : pattern);
    // The stored records are merged with the general engine list before they are set. The size
    // checks keep at() within range when no engines, or only one, were stored.
    EngineList known;
    known.restore(EngineList::settingsGroup);
    EngineList stored;
    stored.restore(m_enginesGroup);
    if (!stored.isEmpty())
        m_engine1->setEngine(stored.at(0).label(), known.merge(stored.at(0)));
    if (stored.size() > 1)
        m_engine2->setEngine(stored.at(1).label(), known.merge(stored.at(1)));
    // Called directly because the engine boxes may have sent no signal, for example when no
    // engines were stored.
    updateEloLimit(White);
    updateEloLimit(Black);
    updatePondering();
    updateEventPreview();
}

// Fills the placeholders of the pattern; an empty field counts as the default. With engines A and
// B and 10 rounds the default begins "A-B match (10 games". The result is more than a preview,
// since match() takes the event name from this label.
void MatchDialog::updateEventPreview()
{
    QString pattern = m_eventEdit->text().isEmpty() ? m_defaultPattern : m_eventEdit->text();
    const auto [first, second] = uniqueNames();
    pattern.replace(QLatin1String("%1"), first)
            .replace(QLatin1String("%2"), second)
            .replace(QLatin1String("%n"), QString::number(m_roundsSpin->value()))
            .replace(QLatin1String("%t"), TimeControl(timeControlText()).description());
    m_previewEventText->setText(pattern);
}

// Pondering is offered as soon as one of the engines is remote. Hiding a box leaves its check mark
// in place, so match() tests the same condition again before using it.
void MatchDialog::updatePondering()
{
    const bool remote = m_engine1->engineData().isRemote() || m_engine2->engineData().isRemote();
    m_ponder1->setVisible(remote);
    m_ponder2->setVisible(remote);
}

// Shows the limit only for an engine that can restrict its strength. The check mark survives a
// change to an engine that can't, which is why match() asks for the feature again.
void MatchDialog::updateEloLimit(Color color)
{
    const EngineData record = engineCombo(color)->engineData();
    QCheckBox *check = eloCheck(color);
    QSpinBox *spin = eloSpin(color);
    const bool limited = record.supportsFeature(EngineData::StrengthLimit);
    check->setVisible(limited);
    if (!limited) {
        spin->hide();
        return;
    }
    const EngineOption option = record.option(QStringLiteral("UCI_Elo"));
    // A record without usable bounds leaves the present range alone. Otherwise setRange also pulls
    // the value inside: 3000 becomes 2800 if that is the engine's maximum.
    if (option.maximum() > option.minimum())
        spin->setRange(option.minimum(), option.maximum());
    spin->setVisible(check->isChecked());
}

void MatchDialog::positionChanged()
{
    const Mode mode = currentMode();
    const bool fromDatabase = mode == Subsequent || mode == Random;
    m_databaseGroup->setVisible(fromDatabase);
    // A starting game has a meaning only when games are taken in sequence; in random mode
    // loadGames draws the numbers itself.
    m_gameLabel->setEnabled(mode == Subsequent);
    m_gameSpin->setEnabled(mode == Subsequent);
    if (fromDatabase)
        databaseChanged();
    // Showing or hiding the database group changes the height needed, so the dialog is fitted
    // again.
    adjustSize();
}

void MatchDialog::databaseChanged()
{
    // The last entry asks for a file, but only while the dialog is on the screen. Without the
    // visibility test, the constructor and exec would open a file dialog when no database is
    // listed.
    if (m_databaseCombo->currentIndex() == m_databaseCombo->count() - 1 && isVisible()) {
        openDatabase();
        return;
    }
    m_roundsSpin->setMaximum(10000);
    const Mode mode = currentMode();
    // The upper limit is kept at 1 or more to agree with the minimum. A starting game beyond the
    // end of the newly chosen database is pulled down to its last game.
    if (Database *database = currentDatabase(); database && (mode == Subsequent || mode == Random))
        m_gameSpin->setMaximum(int(std::max<qint64>(1, database->size())));
}

// Lets the user add a database from a file. On cancel or failure the last entry stays selected, so
// currentDatabase gives null and accept refuses a start from a database.
void MatchDialog::openDatabase()
{
    const QString fallback = Paths::databaseDirectory();
    const QString file = ShellMessages::selectFile(Extension::openFilePattern(), tr("Open database"),
            QStringLiteral("Databases"), fallback);
    if (file.isEmpty())
        return;
    Database *database = DatabaseFactory::database(file, this);
    if (!database) {
        ShellMessages::warning(tr("Error: unsupported format"), tr("Error"));
        return;
    }
    if (!database->open()) {
        ShellMessages::warning(tr("Error: cannot open database") + QLatin1Char('\n') + QFileInfo(file).fileName(), tr("Error"));
        // The database isn't in the box yet, so nothing else here refers to it and it can be
        // deleted at once; the same holds for an empty one below.
        delete database;
        return;
    }
    if (database->size() == 0) {
        ShellMessages::warning(tr("This database is empty."), tr("Error"));
        delete database;
        return;
    }
    // Selecting the new entry by code doesn't send activated, so the range of starting games is
    // brought up to date by the direct call. The index is no longer the last one, so no second
    // file dialog opens.
    addDatabase(database, true);
    databaseChanged();
}

// Lists a database with its number of games and can make it the current one. Null and empty
// databases are refused with false, so each listed database had at least one game when it was
// added.
bool MatchDialog::addDatabase(Database *database, bool select)
{
    if (!database || database->size() == 0)
        return false;
    const QString text = tr("%1 (%Ln games)", nullptr, int(database->size())).arg(database->name());
    const int count = m_databaseCombo->count();
    // The new entry goes in at or before the index of the last one, so the entry for opening a
    // file is always pushed along and remains last.
    const int at = count < 3 ? 0 : count - 2;
    m_databaseCombo->insertItem(at, text, QVariant::fromValue(static_cast<QObject *>(database)));
    if (select)
        m_databaseCombo->setCurrentIndex(at);
    return true;
}

// Gives null for an empty selection and for the last entry, which stands for opening a file;
// callers must check for it.
Database *MatchDialog::currentDatabase() const
{
    const int index = m_databaseCombo->currentIndex();
    if (index < 0 || index == m_databaseCombo->count() - 1)
        return nullptr;
    return qobject_cast<Database *>(m_databaseCombo->itemData(index).value<QObject *>());
}

// Makes names by which the two players can be told apart. Different labels are used as they are;
// equal ones are told apart by thread count, then by hash size, and at last by the numbers 1 and
// 2.
QPair<QString, QString> MatchDialog::uniqueNames() const
{
    const EngineData first = m_engine1->engineData();
    const EngineData second = m_engine2->engineData();
    if (first.label() != second.label())
        return {first.label(), second.label()};
    for (const auto &[option, unit] : {QPair<QString, QString>{QStringLiteral("Threads"), tr("%1 threads")},
                 QPair<QString, QString>{QStringLiteral("Hash"), tr("%1 MB")}}) {
        // Records read from the settings know their values before their options.
        const int a = first.configuredOptionValue(option).toInt();
        const int b = second.configuredOptionValue(option).toInt();
        // A value that is missing or not a number reads as 0 and is no use for a comparison. One
        // engine X with 4 and 8 threads gives "X (4 threads)" and "X (8 threads)".
        if (a != 0 && b != 0 && a != b) {
            const QString name = QStringLiteral("%1 (%2)");
            return {name.arg(first.label(), unit.arg(a)), name.arg(second.label(), unit.arg(b))};
        }
    }
    return {first.label() + QStringLiteral(" 1"), second.label() + QStringLiteral(" 2")};
}

// Works on a copy of the record, so the unique name and the book option apply to this match and
// leave the engine box unchanged.
EngineData MatchDialog::engineData(Color color, const QString &label) const
{
    EngineData record = engineCombo(color)->engineData();
    record.setLabel(label);
    record.setOptionValue(QStringLiteral("OwnBook"), bookCombo(color)->currentBook().startsWith(internalPrefix));
    return record;
}

// Collects start positions from the chosen database. Games that are already over at the wanted ply
// are skipped and not replaced, so the list may be shorter than count or even empty.
QList<Game> MatchDialog::loadGames(int first, int count, int ply, Mode kind) const
{
    QList<Game> games;
    Database *database = currentDatabase();
    if (!database || count <= 0)
        return games;
    const qint64 size = database->size();
    for (int step = 0; step < count; ++step) {
        int number = first + step;
        // Scales a 32-bit random number to the range 1 to size: with 1000 games, a draw of
        // 2147483648, half the range, gives 500 and so game 501. Draws are independent, so a game
        // can come up more than once.
        if (kind == Random)
            number = int((quint64(QRandomGenerator::global()->generate()) * quint64(size)) >> 32) + 1;
        Game game = database->game(number);
        // A ply of 0 matches neither branch and leaves the game where the database delivered it.
        if (ply == -1)
            game.goToEnd();
        else if (ply > 0)
            game.forward(ply);
        if (game.position().isEndOfGame())
            continue;
        games.append(Game::copyMoves(game));
    }
    return games;
}

// Reads the whole form into a Match. It changes no widget and can be called after the dialog has
// closed, as long as the databases listed in it still exist.
Match MatchDialog::match() const
{
    Match result;
    const auto [first, second] = uniqueNames();
    result.setEngine(White, engineData(White, first));
    result.setEngine(Black, engineData(Black, second));
    result.setTotalGames(m_roundsSpin->value());
    result.setTimeControl(timeControlText());
    result.setEvent(m_previewEventText->text());
    result.setBook(White, m_whiteBook->currentBook());
    result.setBook(Black, m_blackBook->currentBook());
    result.setSwapColors(m_reverseCheck->isChecked());
    // Repeats the test of updatePondering, so a check mark left in a hidden box has no effect.
    const bool remote = result.engine(White).isRemote() || result.engine(Black).isRemote();
    result.setPonder(White, remote && m_ponder1->isChecked());
    result.setPonder(Black, remote && m_ponder2->isChecked());
    for (Color color : {White, Black}) {
        const bool limited = engineCombo(color)->engineData().supportsFeature(EngineData::StrengthLimit);
        // A limit of 0 is passed when the engine lacks the feature or its box isn't checked,
        // whatever number the hidden spin box still holds.
        result.setEloLimit(color, limited && eloCheck(color)->isChecked() ? eloSpin(color)->value() : 0);
    }
    switch (currentMode()) {
    case Subsequent:
    case Random: {
        const int count = result.swapColors() ? (result.totalGames() + 1) / 2 : result.totalGames();
        result.setPositions(loadGames(m_gameSpin->value(), count, m_plySpin->value(), currentMode()));
        break;
    }
    case Current:
        // Without a game no position is set, which is the same outcome as the standard start.
        if (m_game) {
            Game start = Game::copyMoves(*m_game);
            // The game may already carry a result, which must not be passed on to a match that
            // plays on from its position.
            start.setResult(ResultUnknown);
            result.setPosition(start);
        }
        break;
    case Standard:
        break;
    }
    return result;
}
