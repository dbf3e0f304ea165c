/*
 * Cuts a sprite sheet into twelve square images and gives them out scaled to the size asked for. A
 * load reads and checks the file without the lock and takes it only to swap the images in, so
 * painting threads are not held up by disk access. A sheet that fails the checks changes nothing.
 */
#include "piecetheme.h"

#include <configuration.h>
#include <paths.h>
#include <services.h>

#include <QFileInfo>

const QString PieceTheme::FallbackTheme = QStringLiteral("Alpha");

namespace {

// Sheets narrower than this cannot hold usable pieces.
constexpr int MinimumSheetWidth = 150;

// The sheet's columns from left to right; white pieces in the top row, black below.
constexpr PieceType SheetColumns[6] = {Rook, Knight, Bishop, Queen, King, Pawn};

} // namespace

PieceTheme::PieceTheme(const QString &name, Effect effect)
{
    load(name, effect);
}

QString PieceTheme::sheetPath(const QString &name, Effect effect)
{
    static const char *const folders[3] = {"", "/outline", "/shadow"};
    // An effect outside the enum counts as NoEffect, which keeps the folder index within the
    // array.
    const int index = effect >= NoEffect && effect <= Shadow ? effect : NoEffect;
    return QStringLiteral("%1/themes%2/%3.png")
        .arg(Paths::dataRoot(), QLatin1StringView(folders[index]), name);
}

void PieceTheme::load(const QString &name, Effect effect)
{
    {
        QMutexLocker lock(&m_lock);
        // Compares with the requested name, which is stored even when the fallback sheet was used,
        // so asking for the same missing theme again returns here.
        if (name == this->name() && effect == m_effect)
            return;
    }
    QString path = sheetPath(name, effect);
    if (!QFileInfo::exists(path))
        path = sheetPath(FallbackTheme, NoEffect);
    const QImage sheet(path);
    // A cell must be square: 600 by 200 gives 100 both ways and passes, 600 by 199 gives 99
    // against 100 and is refused.
    if (sheet.isNull() || sheet.width() < MinimumSheetWidth || sheet.height() / 2 != sheet.width() / 6)
        return;
    const int cell = sheet.height() / 2;
    const QImage argb = sheet.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QMutexLocker lock(&m_lock);
    for (int column = 0; column < 6; ++column) {
        for (int row = 0; row < 2; ++row) {
            // The row number doubles as the Color value, so row 0 must be White.
            const Piece piece = Pieces::pieceOfColor(SheetColumns[column], Color(row));
            m_pieces[piece] = argb.copy(column * cell, row * cell, cell, cell);
        }
    }
    setName(name);
    m_effect = effect;
}

void PieceTheme::restoreConfiguration()
{
    const Configuration *settings = Services::configuration();
    load(settings->textValue(Configuration::boardPieceTheme),
        Effect(settings->intValue(Configuration::boardPieceEffect, NoEffect, Shadow)));
}

QImage PieceTheme::piece(Piece piece, QSize size) const
{
    if (piece == Empty || piece > BlackPawn)
        return QImage();
    QMutexLocker lock(&m_lock);
    if (m_pieces[piece].isNull())
        return QImage();
    return m_pieces[piece].scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QStringList PieceTheme::themes()
{
    return findFiles(Paths::dataRoot() + QStringLiteral("/themes"), QStringLiteral(".png"));
}

PieceTheme *PieceTheme::defaultTheme()
{
    static PieceTheme theme;
    return &theme;
}
