/*
 * Implements what tabs have in common: it lays out the board beside a dock of panels and keeps
 * m_game, the board and the notation panel in step while commands move through the game. Commands
 * arrive in handleAction, which changes m_game and then has the board show the result, animated
 * for a single ply and set directly for a longer jump. Panels come from the factory through
 * createExplorer, also when a saved layout is restored. The set of checked actions and the count
 * of busy engines are kept here and announced by signals.
 */
#include "zereztab.h"

#include "clipboard.h"
#include <databaselist.h>
#include "shellmessages.h"
#include "soundplayer.h"

#include <abstractexplorer.h>
#include <analysisexplorer.h>
#include <explorerfactory.h>
#include <gameviewexplorer.h>

#include <configuration.h>
#include <diagramcreator.h>
#include <eboarddiscovery.h>
#include <exporter.h>
#include <gameboardview.h>
#include <log.h>
#include <nagset.h>
#include <notification.h>
#include <savedlayout.h>
#include <services.h>
#include <sessions.h>
#include <tooldock.h>
#include <variationdialog.h>

#include <QKeyEvent>
#include <QTimer>

// One player serves every tab; it stays null until playSound is first called.
SoundPlayer *ZerezTab::s_sound = nullptr;

namespace {

bool isQuitting()
{
    return Services::configuration()->boolValue(Configuration::quitting);
}

} // namespace

ZerezTab::ZerezTab(QWidget *parent)
    : QSplitter(Qt::Vertical, parent)
    , m_upper(new QSplitter(Qt::Horizontal, this))
    , m_board(new GameBoardView(m_upper))
    , m_dock(new ToolDock(m_upper))
    , m_gameView(nullptr)
    , m_factory(nullptr)
{
    configureSplitter(this);
    m_factory = new ExplorerFactory(this);
    configureSplitter(m_upper);
    addWidget(m_upper);
    m_upper->addWidget(m_board);
    m_upper->addWidget(m_dock);
    configureSplitter(m_dock);
    // QSplitter treats sizes that don't add up to its width as proportions, so the board is given
    // about two thirds before stretchBoard caps it.
    m_upper->setSizes({2000, 1000});
    m_gameView = new GameViewExplorer(this);
    m_dock->addTool(m_gameView);
    setFocusProxy(m_gameView);
    stretchBoard();

    connect(this, &QSplitter::splitterMoved, this, &ZerezTab::stretchBoard);
    connect(m_board, &BoardView::positionChanged, this, [this](const Board &board) {
        // With the key forgotten, a modifier released after the position has changed no longer
        // counts as a lone press.
        m_lastKey = 0;
        // A symbol being typed belongs to the position it was begun in.
        NagSet::clearKeyboardEntry();
        emit positionChanged(board);
    });
    connect(m_board, &BoardView::flipped, this, &ZerezTab::flipped);
    connect(m_factory, &ExplorerFactory::actionStatusChanged, this, &ZerezTab::setActionChecked);
}

ZerezTab::~ZerezTab()
{
    // Listeners run while the members of this class and its child widgets still exist. The part of
    // a derived tab is already destroyed, so virtual calls reach only the versions of this class.
    emit aboutToClose();
}

void ZerezTab::configureSplitter(QSplitter *splitter)
{
    splitter->setHandleWidth(0);
    splitter->setChildrenCollapsible(false);
}

void ZerezTab::onAboutToClose(QObject *context, std::function<void()> function)
{
    // Qt drops the connection when context is destroyed, so the function isn't run for an owner
    // that went before the tab.
    connect(this, &ZerezTab::aboutToClose, context, std::move(function));
}

DatabaseList *ZerezTab::openDatabases()
{
    static DatabaseList list;
    return &list;
}

Board ZerezTab::position() const
{
    return m_board->board();
}

bool ZerezTab::isFlipped() const
{
    return m_board->isFlipped();
}

// Caps the board's width at 17/16 of the height so that spare width goes to the dock: a height of
// 640 allows 680. Below 190 the earlier cap stays.
void ZerezTab::stretchBoard()
{
    const int height = m_upper->height();
    if (height >= 190)
        m_board->setMaximumWidth(qMax(200, height * 17 / 16));
}

void ZerezTab::resizeEvent(QResizeEvent *event)
{
    // The base class lays out the children first; otherwise stretchBoard would measure the old
    // height of m_upper.
    QSplitter::resizeEvent(event);
    stretchBoard();
}

void ZerezTab::keyPressEvent(QKeyEvent *event)
{
    m_lastKey = event->key();
    QSplitter::keyPressEvent(event);
}

void ZerezTab::keyReleaseEvent(QKeyEvent *event)
{
    // Only a modifier pressed and released with no other key between reaches the board. In Ctrl+C
    // the C overwrites m_lastKey and its release clears it, so the later release of Ctrl matches
    // nothing.
    if (event->key() == m_lastKey) {
        if (m_lastKey == Qt::Key_Alt)
            m_board->modifierPressed(Qt::AltModifier);
        else if (m_lastKey == Qt::Key_Control)
            m_board->modifierPressed(Qt::ControlModifier);
        else if (m_lastKey == Qt::Key_Shift)
            m_board->modifierPressed(Qt::ShiftModifier);
    }
    m_lastKey = 0;
    QSplitter::keyReleaseEvent(event);
}

void ZerezTab::updateBoard()
{
    m_board->setBoard(m_game.position());
    displayCurrentBoard();
}

void ZerezTab::displayCurrentBoard()
{
    // At the start of the game no move led to the position, so an empty Move is passed instead.
    m_board->setLastMove(m_game.atStart() ? Move() : m_game.move());
    const QString text
        = m_game.atLineStart() ? m_game.precomment() + m_game.comment() : m_game.comment();
    m_board->setHighligths(text);
    m_gameView->updateMove();
}

void ZerezTab::moveBy(int plies)
{
    if (!queryChangeMove())
        return;
    // Taken before stepping, because after a step back m_game.move() is no longer the move to be
    // undone on the board.
    const Move before = m_game.move();
    const int moved = plies >= 1 ? m_game.forward(plies) : m_game.backward(-plies);
    if (moved == 0)
        return;
    // The plies really made decide, not those asked for: a jump of 10 with one ply left is
    // animated too.
    if (moved == 1) {
        if (plies >= 1)
            m_board->makeAnimatedMove(m_game.move());
        else
            m_board->undoAnimatedMove(before);
        return;
    }
    updateBoard();
}

void ZerezTab::enterVariation(int index)
{
    const QList<unsigned short> variations = m_game.variations();
    // The index counts within the variations of the current position and is checked first, so a
    // bad one never causes a question to the user.
    if (index < 0 || index >= variations.size() || !queryChangeMove())
        return;
    m_game.enterVariation(variations[index]);
    m_board->makeAnimatedMove(m_game.move());
}

void ZerezTab::showVariationPopup()
{
    if (!queryChangeMove())
        return;
    if (m_game.variations().isEmpty()) {
        moveBy(1);
        return;
    }
    // Not modal: it closes itself on a choice, on Left, when it loses the focus, and when the
    // board shows another position.
    auto *popup = new VariationDialog(&m_game, this);
    connect(popup, &VariationDialog::actionRequested, this, &ZerezTab::handleAction);
    connect(m_board, &BoardView::positionChanged, popup, &QWidget::close);
    popup->show();
}

// Records the state at once but delays the signal of a hidden tab to the next turn of the event
// loop, so listeners connected just after the tab is built still hear it. Using this as the
// timer's context cancels the call if the tab is deleted first.
void ZerezTab::setActionChecked(ActionKey key, bool on)
{
    if (on)
        m_checked.insert(key);
    else
        m_checked.remove(key);
    if (isVisible())
        emit actionChecked(this, key, on);
    else
        QTimer::singleShot(0, this, [this, key, on] { emit actionChecked(this, key, on); });
}

bool ZerezTab::isActionChecked(ActionKey key) const
{
    // The board connection is shared between tabs, so its state is read from the current receiver
    // instead of the tab's own set.
    if (key == ActionKey::ConnectEBoard) {
        EboardDiscovery *boards = EboardDiscovery::instance();
        return boards && boards->receiver() == this;
    }
    return m_checked.contains(key);
}

void ZerezTab::notify(const QString &text)
{
    // Short texts pass as a notification in the tab, and so does every text while quitting; from
    // 60 characters on ShellMessages shows them.
    if (text.size() < 60 || isQuitting())
        Notification::message(text, this);
    else
        ShellMessages::information(text, tr("Information"));
}

void ZerezTab::showWarning(const QString &text)
{
    if (text.size() >= 60 && !isQuitting())
        ShellMessages::warning(text, tr("Error"));
    else
        Notification::message(QStringLiteral("\u26A0\uFE0F %1").arg(text), this);
}

void ZerezTab::showError(const QString &text)
{
    if (isQuitting())
        showWarning(text);
    else
        ShellMessages::error(text, tr("Error"));
}

void ZerezTab::playSound(const QString &name)
{
    if (!s_sound)
        s_sound = new SoundPlayer(nullptr);
    s_sound->play(name);
}

void ZerezTab::copyDiagram(const Board &board)
{
    // Drawn at the size and with the coordinates the copy settings ask for, not as the
    // board happens to look on the screen.
    Services::clipboard()->copyImage(DiagramCreator::toClipboard(board, m_board->highlights()));
}

void ZerezTab::configure()
{
    m_board->configure();
    for (AbstractExplorer *panel : findChildren<AbstractExplorer *>())
        panel->configure();
}

AbstractExplorer *ZerezTab::createExplorer(ExplorerType type, const QString &settings, bool force)
{
    AbstractExplorer *panel = m_factory->toggle(type, settings, force);
    // The factory may give no panel, as a toggle can; nothing is docked then and callers have to
    // expect null.
    if (!panel)
        return nullptr;
    m_dock->addTool(panel, (panel->flags() & AbstractExplorer::PlaceFirst) ? 0 : -1);
    configureExplorer(panel);
    return panel;
}

void ZerezTab::saveLayout(const QString &name)
{
    SavedLayout layout;
    for (int i = 0; i < m_dock->count(); ++i)
        if (auto *panel = qobject_cast<AbstractExplorer *>(m_dock->widget(i)))
            layout.addWidget(panel, panel->settingsToText());
    layout.saveSplitter(m_dock);
    layout.saveSplitter(m_upper);
    layout.saveSplitter(this);
    Sessions sessions;
    // A named layout belongs to a session. Without a name it is stored under the class name of the
    // actual tab, so each kind of tab has its own default.
    if (!name.isEmpty())
        sessions.setValue(name, DatabaseSection::Layout, layout.toString());
    else
        Services::configuration()->setLocalValue(
            QStringLiteral("Layout/%1").arg(QString::fromLatin1(metaObject()->className())), layout.toString());
    sessions.setValue(name, DatabaseSection::Settings, settings());
}

bool ZerezTab::restoreLayout(const QString &name)
{
    Sessions sessions;
    const QString text = !name.isEmpty()
        ? sessions.value(name, DatabaseSection::Layout)
        : Services::configuration()
              ->localValue(QStringLiteral("Layout/%1").arg(QString::fromLatin1(metaObject()->className())))
              .toString();
    SavedLayout layout(text);
    if (!layout.isValid())
        return false;
    // Panels already in the dock are reused, each for one entry at most. A second entry of the
    // same class therefore creates another panel.
    QList<AbstractExplorer *> unclaimed = m_dock->findChildren<AbstractExplorer *>();
    for (const QString &entry : layout.widgets()) {
        // Only the first colon separates, so settings may contain more:
        // "AnalysisExplorer:engine=1" gives the class name and "engine=1".
        const int colon = int(entry.indexOf(QLatin1Char(':')));
        const QString className = colon < 0 ? entry : entry.left(colon);
        const QString panelSettings = colon < 0 ? QString() : entry.mid(colon + 1);
        auto found = std::find_if(unclaimed.begin(), unclaimed.end(), [&className](AbstractExplorer *panel) {
            return QString::fromLatin1(panel->metaObject()->className()) == className;
        });
        if (found != unclaimed.end()) {
            if (!panelSettings.isEmpty())
                (*found)->settingsFromText(panelSettings);
            unclaimed.erase(found);
            continue;
        }
        const ExplorerType type = ExplorerFactory::nameToType(className);
        if (type != ExplorerType::Unknown)
            createExplorer(type, panelSettings, true);
    }
    // Panels the layout doesn't name are removed, except those that are merely hidden on closing.
    for (AbstractExplorer *panel : unclaimed) {
        if (!(panel->flags() & AbstractExplorer::HideOnClose))
            panel->deleteLater();
    }
    // The sizes come last because the splitters must already hold the panels that the sizes are
    // for.
    layout.restoreSplitter(m_dock);
    layout.restoreSplitter(m_upper);
    layout.restoreSplitter(this);
    const QString tabSettings = sessions.value(name, DatabaseSection::Settings);
    if (!tabSettings.isEmpty())
        restoreSettings(tabSettings);
    return true;
}

void ZerezTab::handleAction(const Action &action)
{
    switch (action.key()) {
    case ActionKey::FlipBoard:
        m_board->setFlipped(action.value() != 0);
        setActionChecked(ActionKey::FlipBoard, action.value() != 0);
        break;
    case ActionKey::CopyPosition:
        Services::clipboard()->copyPosition(position().toFen());
        notify(tr("Current position copied to clipboard"));
        break;
    case ActionKey::CopyPositionImage:
        copyDiagram(position());
        notify(tr("Diagram image copied to clipboard"));
        break;
    case ActionKey::CopyPreviousMoves:
        Services::clipboard()->copyMoves(m_game);
        notify(tr("Current line copied to clipboard"));
        break;
    case ActionKey::ToggleBook:
        createExplorer(ExplorerType::Book, QString(), false);
        break;
    case ActionKey::ShowExtraBook:
        createExplorer(ExplorerType::Book, QString(), true);
        break;
    case ActionKey::MailCurrentGame: {
        Exporter exporter;
        if (!exporter.emailGame(m_game))
            showError(tr("No mail program took the game.\n%1").arg(exporter.errorString()).trimmed());
        break;
    }
    case ActionKey::Notify:
        notify(action.data());
        break;
    case ActionKey::SaveTabLayout:
        saveLayout(QString());
        break;
    case ActionKey::RestoreTabLayout:
        restoreLayout(QString());
        break;
    case ActionKey::MoveForward:
        moveBy(1);
        break;
    case ActionKey::MoveBackward:
        moveBy(-1);
        break;
    case ActionKey::Move5MovesForward:
        moveBy(10);
        break;
    case ActionKey::Move5MovesBackward:
        moveBy(-10);
        break;
    // The count is larger than any game; moveBy goes by the number of plies actually made.
    case ActionKey::MoveToTheStartOfTheGame:
        moveBy(-1000000000);
        break;
    case ActionKey::MoveToTheEndOfTheGame:
        moveBy(1000000000);
        break;
    case ActionKey::MoveForwardWithPopup:
        showVariationPopup();
        break;
    case ActionKey::EnterVariation:
        enterVariation(action.value());
        break;
    case ActionKey::ExitVariation:
        m_game.exitVariation();
        m_board->setBoard(m_game.position());
        break;
    // Values 0 and 1 both select engine=0, and 3 selects engine=2.
    case ActionKey::ToggleAnalysisWithEngine:
        // The menu numbers the engines from 1; a panel opened by the command starts by itself.
        createExplorer(ExplorerType::Analysis,
            QStringLiteral("engine=%1;autostart=1").arg(std::max(0, action.value() - 1)), false);
        break;
    case ActionKey::ToggleAnalysisWithThePreviousEngine:
        createExplorer(ExplorerType::Analysis, QStringLiteral("autostart=1"), false);
        break;
    case ActionKey::AnalyzeMoreLines:
    case ActionKey::AnalyzeFewerLines:
        for (AbstractExplorer *panel : m_factory->explorers(ExplorerType::Analysis))
            if (auto *analysis = qobject_cast<AnalysisExplorer *>(panel))
                analysis->changeLines(action.key() == ActionKey::AnalyzeMoreLines ? 1 : -1);
        break;
    // The notation panel takes the changed game first, since updateBoard ends by asking it to
    // update the current move.
    case ActionKey::GameWasUpdated:
        m_gameView->updateGame();
        updateBoard();
        break;
    case ActionKey::EngineHasStarted:
    case ActionKey::EngineHasStopped: {
        // The signal is sent only when the count leaves or reaches zero. With two engines, the
        // first start sets the icon, the second start and the first stop are silent, and the last
        // stop clears it.
        const bool wasBusy = m_busyEngines > 0;
        m_busyEngines = std::max(0, m_busyEngines + (action.key() == ActionKey::EngineHasStarted ? 1 : -1));
        if (wasBusy != (m_busyEngines > 0))
            emit statusChanged(m_busyEngines > 0 ? FontAwesomeIcon(0xF0E7) : NoIcon);
        break;
    }
    default:
        Services::log()->debug(LogArea::Shortcut, QStringLiteral("ignored action %1").arg(action.text()));
        break;
    }
}

bool ZerezTab::queryClose(CloseReason)
{
    return true;
}
