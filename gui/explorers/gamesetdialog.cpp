/*
 * Wraps a game set tab in a dialog and turns its buttons into signals, leaving the loading and
 * pasting to whoever connects to them. The tab holds the current game and the selection, which the
 * dialog reads only when a button is pressed. The load button exists only after addLoadButton() is
 * called.
 */
#include "gamesetdialog.h"

#include "gamesetexplorer.h"
#include "gamesetzereztab.h"
#include "shortcutmap.h"

#include <configurationmapper.h>
#include <notification.h>
#include <titlebar.h>

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

GameSetDialog::GameSetDialog(const GameSet &games, QWidget *parent)
    : Dialog(parent)
    , m_tab(new GameSetZerezTab(games, this))
    , m_buttons(new QDialogButtonBox(this))
{
    setWindowTitle(tr("Browse tree games"));
    m_tab->configure();
    // The panel lives as long as the dialog.
    panel()->titleBar()->removeButton(IconClose);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tab);
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // The action role keeps the dialog open after a paste, since only accepting buttons reach
    // accept().
    QPushButton *insert = m_buttons->addButton(tr("Insert into current game"), QDialogButtonBox::ActionRole);
    insert->setShortcut(ShortcutMap::inForce()->shortcut(Action(ActionKey::Paste)));
    connect(insert, &QPushButton::clicked, this, &GameSetDialog::paste);
    resize(sizeHint());
    // Keeps the size the user gives the dialog.
    new ConfigurationMapper(QStringLiteral("GameSetDialog"), this);
}

void GameSetDialog::addLoadButton(const QString &text)
{
    // With the accept role one click both closes the dialog through accepted() and sends the game
    // number.
    QPushButton *load = m_buttons->addButton(text, QDialogButtonBox::AcceptRole);
    load->setShortcut(ShortcutMap::inForce()->shortcut(Action(ActionKey::LoadCurrentTreeGame)));
    connect(load, &QPushButton::clicked, this, [this] { emit loadGame(currentGame()); });
}

void GameSetDialog::handleAction(const Action &action)
{
    m_tab->handleAction(action);
}

GameSetExplorer *GameSetDialog::panel() const
{
    return m_tab->panel();
}

int GameSetDialog::currentGame() const
{
    return m_tab->gameId();
}

GameSet GameSetDialog::selectedGames() const
{
    return m_tab->selectedGames();
}

void GameSetDialog::paste()
{
    const GameSet games = selectedGames();
    // Ten games pass, eleven are refused as a whole, and the dialog stays open for another choice.
    if (games.size() > MaximumPaste) {
        Notification::message(tr("You can insert at most %1 games").arg(MaximumPaste), this);
        return;
    }
    emit pasteGames(games);
}
