/*
 * Collects the settings of a game against an engine and turns them into a Game whose tags carry
 * the choices, with the engine's data available beside it. Changes in the widgets lead to small
 * slots that show or hide options, settle the human's colour and rebuild the preview. The preview
 * is drawn from game(), the same method that builds the result, so values drawn at random are held
 * in members and not drawn again there. m_lastColor and m_playPuzzle are static and carry over
 * from one dialog to the next.
 */
#include "playdialog.h"

#include "ratedplayerdialog.h"
#include "shellmessages.h"
#include "timecontrolwidget.h"

#include <bookcombobox.h>
#include <configuration.h>
#include <configurationmapper.h>
#include <ecorange.h>
#include <enginecombobox.h>
#include <gameboardview.h>
#include <optionwidget.h>
#include <pgnimport.h>
#include <playerrating.h>
#include <services.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The rating of a user without a record.
constexpr int defaultRating = 1600;
// Arrangement numbers run from 0 to 959.
constexpr int zerez960Count = 960;

// The values are indexes into the position box, so they must keep the order of its addItems call.
enum StartPosition { StandardStart = 0, CurrentStart = 1, OpeningStart = 2, Zerez960Start = 3 };
// These are likewise indexes into the colour box.
enum ColorChoice { WhiteChoice = 0, BlackChoice = 1, RandomChoice = 2 };

AbstractConfiguration *settings()
{
    return Services::configuration();
}

// Left untranslated because the result is written into the Human tag, which PlayZerezTab::start
// compares with "White".
QString colorName(Color color)
{
    return color == White ? QStringLiteral("White") : QStringLiteral("Black");
}

} // namespace

// The first game has no predecessor, so the colour to alternate from is drawn at random when the
// program starts.
Color PlayDialog::m_lastColor = QRandomGenerator::global()->bounded(2) == 0 ? White : Black;
// While this is 1, setGame picks the human's colour from the side to move. restoreSettings sets it
// to 0, and since it is static that holds for later dialogs too.
int PlayDialog::m_playPuzzle = 1;

QRandomGenerator &PlayDialog::random()
{
    // Created on the first call and seeded once from the global generator; the constructor and
    // selectColor then draw from the same sequence.
    static QRandomGenerator generator(QRandomGenerator::global()->generate());
    return generator;
}

// The number for a random arrangement is drawn once per dialog. game() runs again at each preview,
// and a fresh draw there would make the game differ from the board the user saw.
PlayDialog::PlayDialog(QWidget *parent)
    : Dialog(parent)
    , m_zerez960Number(int(random().bounded(zerez960Count)))
{
    setObjectName(QStringLiteral("GamePlayDialog"));
    setWindowTitle(tr("Play game"));

    auto *playerGroup = new QGroupBox(tr("Player:"), this);
    playerGroup->setObjectName(QStringLiteral("playerGroup"));
    m_name = new QLineEdit(playerGroup);
    m_name->setObjectName(QStringLiteral("nameEdit"));
    auto *showUsers = new QToolButton(playerGroup);
    showUsers->setObjectName(QStringLiteral("showUsersButton"));
    showUsers->setText(QStringLiteral("..."));
    m_rated = new QCheckBox(playerGroup);
    m_rated->setObjectName(QStringLiteral("ratedGameCheck"));
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(m_name);
    nameRow->addWidget(showUsers);
    auto *playerForm = new QFormLayout(playerGroup);
    playerForm->addRow(tr("Name:"), nameRow);
    playerForm->addRow(m_rated);

    auto *engineGroup = new QGroupBox(tr("Opponent:"), this);
    engineGroup->setObjectName(QStringLiteral("engineGroup"));
    m_engine = new EngineComboBox(engineGroup);
    m_engine->setObjectName(QStringLiteral("engineCombo"));
    m_rating = new OptionWidget(engineGroup);
    m_rating->setObjectName(QStringLiteral("ratingWidget"));
    m_rating->addEmptyWidget(tr("Maximum"));
    m_rating->addEmptyWidget(tr("Match player strength"));
    // This range is provisional: engineSelected replaces it with the limits of the chosen engine.
    m_customRating = m_rating->addSpinBox(tr("Custom"), 0, 3000, QString());
    m_customRating->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
    m_pondering = new QCheckBox(tr("Think on player's time"), engineGroup);
    m_pondering->setObjectName(QStringLiteral("ponderingCheck"));
    m_book = new BookComboBox(engineGroup);
    m_book->setObjectName(QStringLiteral("bookCombo"));
    auto *engineForm = new QFormLayout(engineGroup);
    engineForm->addRow(tr("&Engine:"), m_engine);
    engineForm->addRow(tr("Rating:"), m_rating);
    engineForm->addRow(m_pondering);
    engineForm->addRow(tr("Book:"), m_book);

    m_timeGroup = new QGroupBox(tr("Time control:"), this);
    m_timeGroup->setObjectName(QStringLiteral("timeControlGroup"));
    m_timeGroup->setCheckable(true);
    m_timeControl = new TimeControlWidget(m_timeGroup);
    m_timeControl->setObjectName(QStringLiteral("timeControlWidget"));
    m_humanBonusWidget = new QWidget(m_timeGroup);
    m_humanBonusWidget->setObjectName(QStringLiteral("humanBonusWidget"));
    m_humanBonus = new QSpinBox(m_humanBonusWidget);
    m_humanBonus->setObjectName(QStringLiteral("humanBonusSpin"));
    m_humanBonus->setRange(0, 240);
    m_humanBonus->setSuffix(tr(" min."));
    auto *bonusRow = new QHBoxLayout(m_humanBonusWidget);
    bonusRow->setContentsMargins(0, 0, 0, 0);
    bonusRow->addWidget(new QLabel(tr("Extra for human player:"), m_humanBonusWidget));
    bonusRow->addWidget(m_humanBonus);
    bonusRow->addStretch();
    m_saveClock = new QCheckBox(tr("Save clock"), m_timeGroup);
    m_saveClock->setObjectName(QStringLiteral("saveClockCheck"));
    auto *timeLayout = new QVBoxLayout(m_timeGroup);
    timeLayout->addWidget(m_timeControl);
    timeLayout->addWidget(m_humanBonusWidget);
    timeLayout->addWidget(m_saveClock);

    auto *colorBox = new QGroupBox(tr("Position and color:"), this);
    colorBox->setObjectName(QStringLiteral("colorBox"));
    m_color = new QComboBox(colorBox);
    m_color->setObjectName(QStringLiteral("colorCombo"));
    m_color->addItems({tr("White"), tr("Black"), tr("Random")});
    m_position = new QComboBox(colorBox);
    m_position->setObjectName(QStringLiteral("positionCombo"));
    m_position->addItems({tr("Standard"), tr("Current"), tr("Opening"), tr("Zerez960")});
    m_opening = new QComboBox(colorBox);
    m_opening->setObjectName(QStringLiteral("openingCombo"));
    m_opening->addItems(EcoRange::playableOpenings().descriptions());
    m_opening->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_opening->setMinimumContentsLength(24);
    m_zerez960 = new QSpinBox(colorBox);
    m_zerez960->setObjectName(QStringLiteral("zerez960Spin"));
    // The value -1 lies below the real numbers and stands for a random arrangement. Qt shows the
    // special text at a spin box's minimum, so the minimum has to stay -1 for "Random" to appear.
    m_zerez960->setRange(-1, zerez960Count - 1);
    m_zerez960->setValue(-1);
    m_zerez960->setSpecialValueText(tr("Random"));
    m_openingLabel = new QLabel(tr("Opening:"), colorBox);
    m_zerez960Label = new QLabel(tr("Zerez960:"), colorBox);
    auto *colorForm = new QFormLayout(colorBox);
    colorForm->addRow(tr("Color:"), m_color);
    colorForm->addRow(tr("Starting position:"), m_position);
    colorForm->addRow(m_openingLabel, m_opening);
    colorForm->addRow(m_zerez960Label, m_zerez960);

    m_preview = new GameBoardView(this);
    m_preview->setObjectName(QStringLiteral("boardView"));
    m_preview->setMinimumSize(240, 240);
    // The board is for display only, so the user cannot move pieces on it.
    m_preview->setLocked(true);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &PlayDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PlayDialog::reject);

    auto *groups = new QVBoxLayout;
    for (QWidget *group : {static_cast<QWidget *>(playerGroup), static_cast<QWidget *>(engineGroup),
             static_cast<QWidget *>(m_timeGroup), static_cast<QWidget *>(colorBox)})
        groups->addWidget(group);
    auto *columns = new QHBoxLayout;
    columns->addLayout(groups);
    columns->addWidget(m_preview, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(buttons);

    // Editing the number selects the Custom entry by itself. Code that sets the number or its
    // range has to reckon with this, as restoreSettings and engineSelected do.
    connect(m_customRating, &QSpinBox::valueChanged, this, [this] { m_rating->setCurrentIndex(CustomRating); });
    connect(m_engine, &EngineComboBox::engineChanged, this, &PlayDialog::engineSelected);
    connect(m_name, &QLineEdit::textChanged, this, &PlayDialog::updateRating);
    connect(showUsers, &QToolButton::clicked, this, &PlayDialog::showRatedPlayers);
    connect(m_timeGroup, &QGroupBox::toggled, this, &PlayDialog::toggleTimeSection);
    connect(m_timeControl, &TimeControlWidget::modeChanged, this, &PlayDialog::toggleTimeSection);
    connect(m_position, &QComboBox::currentIndexChanged, this, &PlayDialog::togglePositionOptions);
    connect(m_position, &QComboBox::currentIndexChanged, this, &PlayDialog::updatePreview);
    // Qt calls slots in the order they were connected, so selectColor must be linked before
    // updatePreview. The other way round, the preview would use the previous colour.
    connect(m_color, &QComboBox::currentIndexChanged, this, &PlayDialog::selectColor);
    connect(m_color, &QComboBox::currentIndexChanged, this, &PlayDialog::updatePreview);
    connect(m_opening, &QComboBox::currentIndexChanged, this, &PlayDialog::updatePreview);
    connect(m_zerez960, &QSpinBox::valueChanged, this, &PlayDialog::updatePreview);
    // Comes last, since it needs the widgets to exist and relies on the links made above.
    restoreSettings();
}

// Brings back the stored choices. Simple widgets go through the mapper; those that depend on each
// other are set by hand afterwards, in an order that matters. The slots are then called directly,
// because a widget whose value does not change sends no signal.
void PlayDialog::restoreSettings()
{
    m_mapper = new ConfigurationMapper(this);
    m_mapper->add(m_name, Configuration::gamePlayUserName);
    m_mapper->add(m_rated, Configuration::gamePlayRatedGame);
    m_mapper->add(m_humanBonus, Configuration::gamePlayHuman);
    m_mapper->add(m_customRating, Configuration::gamePlayElo);
    m_mapper->add(m_pondering, Configuration::gamePlayPondering);
    m_mapper->add(m_color, Configuration::gamePlayColor);
    m_mapper->add(m_position, Configuration::gamePlayStartPosition);
    m_mapper->add(m_opening, Configuration::gamePlayOpening);
    m_mapper->add(m_zerez960, Configuration::gamePlayZerez960);
    m_mapper->add(m_saveClock, Configuration::gamePlaySaveClock);
    // An empty name causes no textChanged, so the rating label has to be filled in here.
    if (m_name->text().isEmpty())
        updateRating();

    m_timeGroup->setChecked(settings()->boolValue(Configuration::gamePlayTimeEnabled));
    m_timeControl->setControl(TimeControl(settings()->textValue(Configuration::gamePlayTimeControl)));
    toggleTimeSection();
    m_engine->setEngine(settings()->textValue(Configuration::gamePlayEngine), EngineData());
    // Set after the custom rating, whose change switches this choice to Custom and would otherwise
    // override the stored one.
    m_rating->setCurrentIndex(settings()->intValue(Configuration::gamePlayLimit));
    engineSelected();
    m_book->setCurrentBook(settings()->textValue(Configuration::gamePlayBook), 0);
    // The side to move decides the colour only if the stored start is the current position and the
    // stored colour is not random.
    if (m_color->currentIndex() == RandomChoice || m_position->currentIndex() != CurrentStart)
        m_playPuzzle = 0;
    selectColor();
    togglePositionOptions();
    updatePreview();
}

// Fits the rating controls to the engine. One that cannot limit its strength gets them disabled,
// and game() then writes no rating for it.
void PlayDialog::engineSelected()
{
    const EngineData record = m_engine->engineData();
    const bool limited = record.supportsFeature(EngineData::StrengthLimit);
    m_rating->setEnabled(limited);
    if (!limited)
        return;
    const EngineOption elo = record.option(QStringLiteral("UCI_Elo"));
    // A narrower range can clamp the number and so change it. Without the blocker, that would
    // switch the choice to Custom although the user had not touched it.
    const QSignalBlocker blocker(m_customRating);
    m_customRating->setRange(elo.minimum(), elo.maximum());
}

void PlayDialog::updateRating()
{
    m_rated->setText(tr("Rate game: rating %1").arg(PlayerRatingList::restore(m_name->text()).rating()));
}

void PlayDialog::showRatedPlayers()
{
    RatedPlayerDialog dialog(this);
    if (dialog.exec() == QDialog::Accepted)
        m_name->setText(dialog.selectedName());
}

void PlayDialog::toggleTimeSection()
{
    const bool on = m_timeGroup->isChecked();
    m_timeControl->setVisible(on);
    // The bonus is added to a side's total time, so it is hidden when time is given per move;
    // timeControl() leaves it out in the same case.
    m_humanBonusWidget->setVisible(on && m_timeControl->control().mode() != TimePerMove);
}

void PlayDialog::togglePositionOptions()
{
    const int start = m_position->currentIndex();
    m_zerez960->setVisible(start == Zerez960Start);
    m_zerez960Label->setVisible(start == Zerez960Start);
    m_opening->setVisible(start == OpeningStart);
    m_openingLabel->setVisible(start == OpeningStart);
}

// Settles m_humanColor, which the preview, the names and the tags then read. Random makes a new
// draw on each call: with White last time, 0 to 74 give Black and 75 to 99 give White.
void PlayDialog::selectColor()
{
    switch (m_color->currentIndex()) {
    case WhiteChoice:
        m_humanColor = White;
        break;
    case BlackChoice:
        m_humanColor = Black;
        break;
    default:
        // Three times in four the colour changes from the last game.
        m_humanColor = random().bounded(100) >= 75 ? m_lastColor : oppositeColor(m_lastColor);
        break;
    }
}

// Builds the complete game just to show its position, so the board matches what the dialog will
// hand over. It is turned round when the human has Black.
void PlayDialog::updatePreview()
{
    m_preview->setBoard(game().position());
    m_preview->setFlipped(m_humanColor == Black);
}

TimeControl PlayDialog::timeControl() const
{
    // With the section switched off, the game still gets a control: a fixed move time of 500.
    if (!m_timeGroup->isChecked()) {
        TimeControl control;
        control.setMode(TimePerMove);
        control.setMoveTime(500);
        return control;
    }
    // The bonus goes to the human's side alone and is converted from minutes to seconds: 5 minutes
    // add 300, while the engine's time stays as entered.
    TimeControl control = m_timeControl->control();
    if (control.mode() != TimePerMove)
        control.setTime(m_humanColor, control.time(m_humanColor) + m_humanBonus->value() * 60);
    return control;
}

// The side that is not the human's is named after the text in the engine box. An empty user name
// becomes a translated "Player".
QString PlayDialog::playerName(Color color) const
{
    if (color == m_humanColor)
        return m_name->text().isEmpty() ? tr("Player") : m_name->text();
    return m_engine->comboBox()->currentText();
}

int PlayDialog::playerRating() const
{
    return PlayerRatingList::restore(playerName(m_humanColor)).rating();
}

// Plays the chosen opening's moves into a new game. Its index in the box is also its index in
// playableOpenings(), so the box must keep that list's order.
Game PlayDialog::openingGame() const
{
    Game game;
    PgnImport reader;
    reader.appendMoves(&game, EcoRange::playableOpenings().moves(m_opening->currentIndex()));
    // Going to the last move makes the end of the opening the current position, which is the one
    // the preview shows.
    game.goToNode(game.lastMove());
    return game;
}

Game PlayDialog::zerez960Game() const
{
    // A negative value means random and uses the number drawn in the constructor; 0 is a valid
    // arrangement of its own. Below, only the first FEN field, the piece placement, is compared
    // with the standard board.
    const int n = m_zerez960->value() < 0 ? m_zerez960Number : m_zerez960->value();
    Board arrangement;
    arrangement.zerez960toFen(n);
    Game game;
    // Number 518 is the standard arrangement: a standard game.
    if (arrangement.toFen().section(QLatin1Char(' '), 0, 0) == game.position().toFen().section(QLatin1Char(' '), 0, 0))
        return game;
    game.setStartingBoard(arrangement);
    game.setTag(QStringLiteral("Variant"), QStringLiteral("Zerez960"));
    return game;
}

// Puts the starting position together and then records the choices as tags. It changes nothing in
// the dialog, so it can be called as often as the preview needs. Standard falls to the default
// case and keeps the empty game.
Game PlayDialog::game() const
{
    Game game;
    switch (m_position->currentIndex()) {
    case Zerez960Start:
        game = zerez960Game();
        break;
    case OpeningStart:
        game = openingGame();
        break;
    case CurrentStart:
        game = m_current;
        break;
    default:
        break;
    }
    game.setTag(QStringLiteral("White"), playerName(White));
    game.setTag(QStringLiteral("Black"), playerName(Black));
    game.setTag(QStringLiteral("Date"), QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd")));
    game.setTag(QStringLiteral("Human"), colorName(m_humanColor));
    game.setTag(QStringLiteral("TimeControl"), timeControl().toString());
    if (m_pondering->isChecked())
        game.setTag(QStringLiteral("Ponder"), QStringLiteral("1"));

    // The engine has the colour opposite to the human's, so with the human as White a custom 1800
    // is written as BlackElo "1800".
    const QString engineElo = m_humanColor == White ? QStringLiteral("BlackElo") : QStringLiteral("WhiteElo");
    if (m_rating->isEnabled()) {
        // Zero means no limit: Maximum leaves it at 0, and no rating tag is written for the
        // engine.
        int elo = 0;
        if (m_rating->currentIndex() == CustomRating)
            elo = m_customRating->value();
        else if (m_rating->currentIndex() == MatchPlayerStrength)
            elo = playerRating();
        if (elo > 0)
            game.setTag(engineElo, QString::number(elo));
    }
    if (m_rated->isChecked())
        game.setTag(m_humanColor == White ? QStringLiteral("WhiteElo") : QStringLiteral("BlackElo"),
            QString::number(playerRating()));
    return game;
}

EngineData PlayDialog::engineData() const
{
    return m_engine->engineData();
}

void PlayDialog::accept()
{
    // A finished position is refused before anything below is stored, and the return without
    // Dialog::accept() keeps the dialog open for another choice.
    if (m_position->currentIndex() == CurrentStart && m_current.position().isEndOfGame()) {
        //: Displayed in case of mate/stalemate
        ShellMessages::warning(tr("Current position is final and cannot be played"), tr("Error"));
        return;
    }
    settings()->setValue(Configuration::gamePlayTimeEnabled, m_timeGroup->isChecked());
    if (m_timeGroup->isChecked())
        settings()->setValue(Configuration::gamePlayTimeControl, timeControl().toString());
    settings()->setValue(Configuration::gamePlayEngine, m_engine->comboBox()->currentText());
    settings()->setValue(Configuration::gamePlayLimit, m_rating->currentIndex());
    settings()->setValue(Configuration::gamePlayBook, m_book->currentData().toString());
    // The colour is remembered only on acceptance, so cancelled dialogs do not affect the
    // alternation in selectColor.
    m_lastColor = m_humanColor;
    Dialog::accept();
}

// Keeps a copy made by copyMoves as the "Current" choice. The preview is refreshed explicitly
// because the colour box may keep its index and send no signal.
void PlayDialog::setGame(const Game &game)
{
    m_current = Game::copyMoves(game);
    if (m_playPuzzle)
        m_color->setCurrentIndex(game.sideToMove() == Black ? BlackChoice : WhiteChoice);
    updatePreview();
}

// Preselects the current position with the side to move as the human's colour. It reads m_current,
// so setGame has to be called first.
void PlayDialog::startFromCurrent()
{
    m_position->setCurrentIndex(CurrentStart);
    m_color->setCurrentIndex(m_current.sideToMove() == Black ? BlackChoice : WhiteChoice);
}
