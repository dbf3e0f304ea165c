// The one entry point of the "Export" and "E-mail current game" commands: picks the
// writer for the format, runs it in the background where the format allows it, and
// tells how it ended. Every file export writes a temporary file that replaces the
// target only on success, so a failed export leaves the old file as it was.
#pragma once
#include <QFuture>
#include <QObject>
#include <QString>

#include <memory>

class Game;
class GameSource;

enum ExportFormat {
    ExportPgn = 0,
    ExportTqp = 1,
    ExportHtml = 2,
    ExportPdf = 3,
    ExportEpub = 4,
    ExportCsv = 5
};

class Exporter : public QObject
{
    Q_OBJECT

public:
    explicit Exporter(QObject *parent = nullptr);
    // Waits for a background export still running: its task uses the exporter to the end.
    ~Exporter() override;

    // Returns at once for background formats; the source must stay unchanged while the
    // export runs (the exporter keeps it alive).
    void exportGames(ExportFormat format, std::shared_ptr<const GameSource> games, const QString &fileName);
    void exportGame(ExportFormat format, const Game &game, const QString &fileName);
    static bool canRunInBackground(ExportFormat format) { return format != ExportPdf; }
    bool doExport(ExportFormat format, const GameSource &games);

    bool exportPgn(const GameSource &games);
    bool exportTqp(const GameSource &games);
    bool exportHtml(const GameSource &games);
    bool exportPdf(const GameSource &games);
    bool exportEpub(const GameSource &games);
    bool exportCsv(const GameSource &games);

    QString message() const;
    bool emailGame(const Game &game);

    bool succeeded() const { return m_succeeded; }
    QString errorString() const { return m_errorString; }

signals:
    // Emitted before finished when the export did not write its file.
    void failed(const QString &message);
    // Emitted once per export, from the thread that ran it.
    void finished();

private:
    bool fail(const QString &message);

    QString m_fileName;
    QFuture<void> m_task;
    bool m_succeeded = false;
    QString m_errorString;
};
