// The text of the multi-engine panel: one line per engine slot, each with its own format (the
// engine's name and statistics above its line), listed in the order the players sit on the
// board. Lines that predicted the move played keep going from the new position.
#pragma once

#include "abstractanalysisbrowser.h"

#include <board.h>

#include <QList>

class EngineAnalysisBrowser : public AbstractAnalysisBrowser
{
    Q_OBJECT

public:
    explicit EngineAnalysisBrowser(QWidget *parent = nullptr);

    // The line format of a slot naming its engine; the name is shown as written.
    static QString namedFormat(const QString &name);

    void setFormat(int slot, const QString &format);
    QString format(int slot) const;
    void setAnalysis(int slot, const Analysis &line);
    void setPosition(const Board &board);
    const Board &position() const { return m_board; }
    int slotCount() const { return int(m_lines.size()); }
    Analysis line(int slot) const { return slot >= 0 && slot < m_lines.size() ? m_lines[slot] : Analysis(); }

    Analysis analysis(int line, int ply) const override;
    void configure() override;
    void updateView() override;
    QString formatAnalysis() const;
    QSize sizeHint() const override;

private:
    Board m_board;
    QList<Analysis> m_lines;
    QList<QString> m_formats;
};
