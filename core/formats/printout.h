// Prints one game or a set of games with their diagrams, on a printer or into a PDF
// file: the print writer's HTML is laid out by a text document sized to the page, and
// the writer's diagrams become the document's image resources.
#pragma once
#include <QObject>
#include <QTextDocument>

#include <memory>

class FormatHtmlDiagrams;
class Game;
class GameSource;
class QPrinter;
class QTemporaryFile;

class Printout : public QObject
{
    Q_OBJECT

public:
    explicit Printout(QObject *parent = nullptr);
    ~Printout() override;

    bool printGame(QPrinter *printer, const Game &game);
    // False when nothing was printed (an empty set, a cancelled or refused reading).
    bool printFilter(QPrinter *printer, const GameSource &games);

    void configure(QPrinter *printer);
    void processDiagrams(const FormatHtmlDiagrams &format);
    void print(QPrinter *printer);

    const QTextDocument &document() const { return m_document; }
    QString errorString() const { return m_errorString; }

private:
    QTextDocument m_document;
    std::unique_ptr<QTemporaryFile> m_temporaryPdf;
    QString m_errorString;
};
