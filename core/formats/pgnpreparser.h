// Turns free text pasted by the user (a game copied from a web page, an e-mail or a
// book, possibly as HTML) into PGN that the PGN reader can parse: a fixed series of
// passes that strip markup, guess the header, turn symbols into NAGs and rebuild the
// move text, with move numbers deciding where variations begin and end.
#pragma once

#include <QChar>
#include <QList>
#include <QMap>
#include <QString>

class PgnPreparser
{
public:
    struct MoveNumber
    {
        int number = 0;
        bool black = false;

        MoveNumber next() const { return black ? MoveNumber {number + 1, false} : MoveNumber {number, true}; }
        bool isNextTo(const MoveNumber &other) const;
        bool operator==(const MoveNumber &other) const = default;
        bool operator<(const MoveNumber &other) const;
    };

    explicit PgnPreparser(const QString &input);

    void parse(const QString &input);
    QString parsed() const { return m_parsed; }

    void removeHtmlTags();
    void normalizePunctuation();
    void normalizeWhiteSpace();
    void splitHeader();
    void parseHeader();
    void replaceNags();
    void replaceFigurines();
    void normalizeBrackets();
    void parseMoves();

    void removePattern(const QString &pattern);
    static bool isVariantStart(const QString &text, QChar bracket);
    void checkNumber(const QString &word);
    bool isMove(const QString &word) const;
    static bool detectPlayer(QMap<QString, QString> &tags, const QString &colour, const QString &text);
    static QString formatName(const QString &text);
    static QString findElo(const QString &text);
    QString dump(const QString &text, MoveNumber number) const;

private:
    static MoveNumber numberOf(const QString &digits, const QString &dots);

    QString m_text;
    QString m_parsed;
    QString m_headerSource;
    QString m_header;
    QList<MoveNumber> m_stack;
};
