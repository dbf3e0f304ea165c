// A piece set: one sprite sheet of the twelve pieces, in one of three effects, read from
// "themes[/outline|/shadow]/<name>.png" below the data folder. The images are kept as
// QImages behind a lock, since the diagram writers paint from them on worker threads
// while the GUI thread may load another set.
#pragma once

#include "abstracttheme.h"

#include <pieces.h>

#include <QImage>
#include <QMutex>

class PieceTheme : public AbstractTheme
{
public:
    enum Effect { NoEffect = 0, Outline = 1, Shadow = 2 };

    static const QString FallbackTheme;

    PieceTheme() = default;
    PieceTheme(const QString &name, Effect effect);

    // Keeps the previous images, name and effect when the sheet is missing or malformed.
    void load(const QString &name, Effect effect);
    void restoreConfiguration();
    Effect effect() const { return m_effect; }

    // The piece scaled to the size (aspect ratio ignored, smoothly); null for no piece.
    QImage piece(Piece piece, QSize size) const;

    static QString sheetPath(const QString &name, Effect effect);
    static QStringList themes();
    // The shared theme of the application, empty until configured.
    static PieceTheme *defaultTheme();

private:
    mutable QMutex m_lock;
    QImage m_pieces[BlackPawn + 1];
    Effect m_effect = NoEffect;
};
