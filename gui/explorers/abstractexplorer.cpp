/*
 * Gives a tab's panel its id, its title bar wiring and its way of closing. Closing the tab and
 * closing the panel both lead to the virtual aboutToClose(), told apart by the reason. Settings
 * pass through a TextConfiguration that subclasses fill and read in their own hooks.
 */
#include "abstractexplorer.h"

#include <log.h>
#include <services.h>
#include <titlebar.h>
#include <zereztab.h>

int AbstractExplorer::s_lastId = 0;

AbstractExplorer::AbstractExplorer(ZerezTab *tab, WindowFlags flags)
    : TitledWidget(nullptr)
    , m_tab(tab)
    , m_flags(flags)
    , m_id(++s_lastId)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(titleBar(), &TitleBar::clicked, this, &AbstractExplorer::titlebarButtonClicked);
    connect(titleBar(), &TitleBar::menuClicked, this, &AbstractExplorer::titlebarMenuClicked);
    connect(titleBar(), &TitleBar::menuToggled, this, &AbstractExplorer::titlebarMenuToggled);
    // Made first, so the panel withdraws its proposals before later listeners of closed().
    if (tab)
        connect(tab, &ZerezTab::aboutToClose, this, [this] { aboutToClose(TabClosed); });
    connect(this, &TitledWidget::closed, this, [this] { aboutToClose(ExplorerClosed); });
}

void AbstractExplorer::settingsFromText(const QString &text)
{
    restoreConfiguration(TextConfiguration(text));
}

QString AbstractExplorer::settingsToText() const
{
    TextConfiguration configuration;
    saveConfiguration(configuration);
    return configuration.toString();
}

// A null move with priority 0, sent under the panel's id, withdraws its proposal. Nothing is sent
// when the whole tab closes.
void AbstractExplorer::aboutToClose(CloseReason reason)
{
    if (reason == ExplorerClosed)
        emit bestMoveChanged(Move(), 0, m_id);
}

// Handles the close button alone; a subclass with further buttons overrides this and passes on the
// rest.
void AbstractExplorer::titlebarButtonClicked(FontAwesomeIcon icon)
{
    if (icon != IconClose) {
        Services::log()->warning(LogArea::Shortcut, QStringLiteral("%1 did not handle button %2")
                .arg(QString::fromLatin1(metaObject()->className()))
                .arg(int(icon)));
        return;
    }
    if (m_flags & HideOnClose) {
        hide();
        // Hiding sends no close event, so closed() is emitted by hand and aboutToClose() runs here
        // too.
        emit closed();
    } else {
        // The close event reports closed(); the widget is then destroyed.
        close();
    }
}
