// The header above the notation: players, event and opening with links, and a save button
// while the game has unsaved changes.
#pragma once

#include <tooltiplabel.h>

#include <QWidget>

class Game;
class QToolButton;

class GameHeader : public QWidget
{
    Q_OBJECT

public:
    explicit GameHeader(QWidget *parent = nullptr);

    void configure();
    void setGame(const Game *game);
    void setSubtitle(const QString &subtitle);
    QString subtitle() const { return m_subtitle; }
    void setSaveEnabled(bool enabled) { m_saveEnabled = enabled; }
    bool isSaveEnabled() const { return m_saveEnabled; }
    ToolTipLabel *label() const { return m_label; }
    QToolButton *saveButton() const { return m_saveButton; }

signals:
    void save();
    void headerClicked(const QString &tag);

protected:
    bool event(QEvent *event) override;

private:
    void refresh();

    ToolTipLabel *m_label;
    QToolButton *m_saveButton;
    QString m_style;
    QString m_header;
    QString m_subtitle;
    bool m_deleted = false;
    bool m_saveEnabled = true;
};
