/*
 * Asks whether a game is to be kept and with which result. The check box starts partly checked
 * when the setting asks for saving; keepGame turns that state into a firm yes after a picked
 * result or a game no longer short, while a box in another state stays as it is.
 */
#include "saveexplorer.h"

#include <configuration.h>
#include <services.h>
#include <titlebar.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>

SaveExplorer::SaveExplorer(ZerezTab *tab)
    : AbstractExplorer(tab, HideOnClose)
{
    titleBar()->hide();
    auto *content = new QWidget(this);
    m_save = new QCheckBox(tr("Save the game to Played database as:"), content);
    m_result = new QComboBox(content);
    // The order must match the values of Result, which setResult and result convert to and from
    // the index.
    m_result->addItems({QStringLiteral("*"), QStringLiteral("1-0"), QStringLiteral("½-½"), QStringLiteral("0-1")});
    auto *row = new QHBoxLayout(content);
    row->addWidget(m_save);
    row->addWidget(m_result);
    row->addStretch(10);
    setWidget(content);
    if (Services::configuration()->boolValue(Configuration::gamePlaySaveGame))
        m_save->setCheckState(Qt::PartiallyChecked);
    // Connected after the items are in, because adding the first one changes the current index and
    // would count as a choice.
    connect(m_result, &QComboBox::currentIndexChanged, this, [this] {
        keepGame();
        emit resultChosen(result());
    });
    setFixedHeight(sizeHint().height());
}

SaveExplorer::~SaveExplorer()
{
    Services::configuration()->setValue(Configuration::gamePlaySaveGame, m_save->checkState() != Qt::Unchecked);
}

void SaveExplorer::keepGame()
{
    // A result the user picks is a decision to keep the game, and so is a game no longer short.
    if (m_save->checkState() == Qt::PartiallyChecked) {
        m_save->setTristate(false);
        m_save->setCheckState(Qt::Checked);
    }
}

void SaveExplorer::setShortGame(bool isShort)
{
    if (!isShort)
        keepGame();
}

void SaveExplorer::setResult(Result result)
{
    // Without the blocker a proposal would run keepGame and emit resultChosen.
    const QSignalBlocker blocker(m_result);
    m_result->setCurrentIndex(int(result));
}

Result SaveExplorer::result() const
{
    return Result(m_result->currentIndex());
}

bool SaveExplorer::isGameSaved() const
{
    return m_save->checkState() == Qt::Checked;
}
