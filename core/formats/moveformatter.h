// Move text in the notation the user chose: English letters as stored, the letters of
// the user's language, figurines of the embedded chess font, or Unicode chess symbols.
// The figurine and Unicode forms are HTML (a span that the formatter's style rules
// address).
#pragma once
#include <QHash>
#include <QMap>
#include <QString>

enum PieceFormat { FigurineFormat = 0, LocalizedFormat = 1, StandardFormat = 2, UnicodeFormat = 3 };

class MoveFormatter
{
public:
    virtual ~MoveFormatter() = default;
    virtual QString format(const QString &move) const = 0;
    virtual QString css() const { return QString(); }
    virtual PieceFormat pieceFormat() const = 0;
};

class StandardMoveFormatter : public MoveFormatter
{
public:
    QString format(const QString &move) const override { return move; }
    PieceFormat pieceFormat() const override { return StandardFormat; }
};

class PieceMoveFormatter : public MoveFormatter
{
public:
    QString format(const QString &move) const override;
    void setReplacements(const QHash<QChar, QString> &replacements) { m_replacements = replacements; }
    bool isNull() const { return m_replacements.isEmpty(); }

protected:
    QHash<QChar, QString> m_replacements;
};

class LocalizedMoveFormatter : public PieceMoveFormatter
{
public:
    explicit LocalizedMoveFormatter(const QString &language = QString());
    QString translate(const QString &text) const;
    PieceFormat pieceFormat() const override { return LocalizedFormat; }
    static QMap<QString, QString> preparePieces();

private:
    static const QMap<QString, QString> m_localizedPieces;
    QString m_letters;
};

class UnicodeMoveFormatter : public PieceMoveFormatter
{
public:
    UnicodeMoveFormatter();
    QString css() const override;
    PieceFormat pieceFormat() const override { return UnicodeFormat; }
};

class FigurineMoveFormatter : public PieceMoveFormatter
{
public:
    FigurineMoveFormatter();
    QString css() const override;
    PieceFormat pieceFormat() const override { return FigurineFormat; }
    // The family of the embedded figurine font (registered by FigurineFont::load).
    static QString fontFamily();
};

class MoveFormatterWrapper
{
public:
    explicit MoveFormatterWrapper(PieceFormat format = StandardFormat);
    ~MoveFormatterWrapper();
    MoveFormatterWrapper(const MoveFormatterWrapper &) = delete;
    MoveFormatterWrapper &operator=(const MoveFormatterWrapper &) = delete;

    void setPieceFormat(int format);
    PieceFormat pieceFormat() const { return m_formatter->pieceFormat(); }
    QString format(const QString &move) const;
    QString css() const { return m_formatter->css(); }

private:
    MoveFormatter *m_formatter = nullptr;
};
