// The importer of ZerezBase databases: the companion files of one base name (".cbh" the
// game headers, ".cbg" the game data, ".cba" the annotations, ".cbp" the players,
// ".cbt" the tournaments, ".cbc" the annotators), or an archive of them (".cbv", ".cbz")
// unpacked first. The files are read strictly in order and never written; every
// offset and count in them is outside input and is checked before it is used.
#pragma once

#include <abstractimport.h>

#include <game.h>

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class ZerezBaseDecompress;
class ZerezBaseRecord;

class ZerezBaseImport : public AbstractImport
{
    Q_OBJECT

public:
    static constexpr int RecordSize = 46;
    static constexpr int ItemHeaderSize = 28;
    static constexpr int ItemRecordExtra = 9;
    static constexpr qint32 DeletedItem = -999;
    // Flag of a ".cbh" record that holds a text, not a game.
    static constexpr quint8 TextRecord = 0x02;
    // Byte 2 of the ".cbh" header: the program that wrote the file.
    static constexpr char LightWriter = '$';
    static constexpr char FullWriter = ',';
    static constexpr quint32 SetupFlag = 0x40000000;
    static constexpr int PositionSize = 28;
    static constexpr int GameHeadSize = 4;
    static constexpr int AnnotationHeadSize = 14;
    // Longer game data than this cannot be real (a game holds at most 65,535 nodes); a
    // damaged length is refused instead of allocated.
    static constexpr quint32 MaxDataSize = 16 * 1024 * 1024;

    struct Tournament
    {
        QString title;
        QString place;
        QString date;
    };

    explicit ZerezBaseImport(QObject *parent = nullptr);
    ~ZerezBaseImport() override;

    IOStatus prepare() override;
    bool hasNext() override;
    Game next() override;
    int progress() const override;

    int skippedGames() const { return m_skipped; }
    // The archive's unpacking was cancelled by the user.
    bool isCancelled() const { return m_cancelled; }
    IOStatus setImportError(const QString &extension);

    // Makes the import factory create this importer for ZerezBase files; done once.
    static void registerImporter();

private:
    using ItemDecoder = std::function<QString(const ZerezBaseRecord &)>;
    bool decompress();
    // The companion file of an extension, its name matched ignoring case.
    QString companion(const QString &extension) const;
    bool readItemList(const QString &extension, const std::function<void(const ZerezBaseRecord &)> &decoder);
    bool readHeaderRecord(const QByteArray &record);
    bool readGame(Game *game, quint32 gameOffset, quint32 annotationOffset);
    bool readIntroduction(Game *game, quint32 offset);
    static bool seek(QFile &file, qint64 offset);
    // Reads a block of data whose length the file itself gives.
    bool readBlock(QFile &file, qint64 length, QByteArray *bytes) const;

    QString m_basePath;
    QStringList m_players;
    QStringList m_annotators;
    QList<Tournament> m_tournaments;
    QFile m_games;
    QFile m_annotations;
    QFile m_header;
    qint64 m_gamesSize = 0;
    qint64 m_annotationsSize = 0;
    std::unique_ptr<ZerezBaseDecompress> m_decompress;
    Game m_current;
    int m_gameRecords = 0;
    int m_read = 0;
    int m_skipped = 0;
    bool m_cancelled = false;
    bool m_waiting = false;
    bool m_overwriteEco = true;
};
