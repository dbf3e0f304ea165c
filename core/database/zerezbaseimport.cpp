/*
 * Reads a ZerezBase database as a stream of games. prepare() unpacks an archive if need be, loads
 * the players, tournaments and annotators into lists and leaves the header, game and annotation
 * files open. Each hasNext() then takes the next header record, looks up its names in those lists
 * by record number, follows its offsets into the other two files and lets a fresh decoder build
 * the game, which next() hands over. The header file is read strictly in sequence, so its position
 * is part of the state: nothing else may move it between prepare() and the last game.
 */
#include "zerezbaseimport.h"

#include "zerezbasedecoder.h"
#include "zerezbasedecompress.h"
#include "zerezbaserecord.h"

#include <abstractconfiguration.h>
#include <configuration.h>
#include <importfactory.h>
#include <log.h>
#include <services.h>

#include <QDir>
#include <QFileInfo>

#include <mutex>
#include <utility>

namespace {

const QString cbh = QStringLiteral("cbh");

// An item file's record data larger than this is a damaged header, not a record.
constexpr quint32 maxItemSize = 65536;

// The code number sits above the low seven bits, counted from 1. The word 14464 is 113 * 128, so k
// is 112 and the result "B12"; 128 gives "A00". Words below 128 or from 64128 up give an empty
// text.
QString eco(quint32 word)
{
    const int k = int(word >> 7) - 1;
    if (k < 0 || k >= 500)
        return QString();
    return QStringLiteral("%1%2").arg(QChar(u'A' + k / 100)).arg(k % 100, 2, 10, QLatin1Char('0'));
}

Result result(quint8 value)
{
    switch (value) {
    case 0:
        return BlackWins;
    case 1:
        return Draw;
    case 2:
        return WhiteWins;
    default:
        return ResultUnknown;
    }
}

} // namespace

ZerezBaseImport::ZerezBaseImport(QObject *parent)
    : AbstractImport(parent)
{ }

ZerezBaseImport::~ZerezBaseImport() = default;

// Further calls do nothing, so the creator is registered once however often and from whichever
// thread this is called.
void ZerezBaseImport::registerImporter()
{
    static std::once_flag registered;
    std::call_once(registered,
        [] { ImportFactory::registerCreator(ImportFactory::ZerezBase, [] { return new ZerezBaseImport; }); });
}

// Sets the importer's error text and also returns a status to pass on, so that a failing step in
// prepare() can leave with a single return.
IOStatus ZerezBaseImport::setImportError(const QString &extension)
{
    setError(QStringLiteral("Cannot decode %1 file").arg(extension.toUpper()));
    return IOStatus::error(IOStatus::CannotOpen, filename());
}

// If no file matches in any case, the exact path is returned all the same; the caller's open then
// fails and reports that extension.
QString ZerezBaseImport::companion(const QString &extension) const
{
    const QString exact = m_basePath + QLatin1Char('.') + extension;
    const QFileInfo base(exact);
    // Archives made elsewhere carry names such as "GAMES.CBG".
    if (!base.exists()) {
        const QFileInfoList files = QDir(base.absolutePath()).entryInfoList(QDir::Files);
        for (const QFileInfo &file : files)
            if (file.fileName().compare(base.fileName(), Qt::CaseInsensitive) == 0)
                return file.filePath();
    }
    return exact;
}

// The unpacker stays in a member because its temporary folder, and with it the files being read,
// disappears when it is destroyed.
bool ZerezBaseImport::decompress()
{
    m_decompress = std::make_unique<ZerezBaseDecompress>(filename());
    const QString base = m_decompress->decompress();
    // Copied before the test for an empty path, since a cancel gives an empty path too and
    // prepare() must tell it from a failure.
    m_cancelled = m_decompress->isCancelled();
    if (base.isEmpty())
        return false;
    m_basePath = base;
    return true;
}

IOStatus ZerezBaseImport::prepare()
{
    // Clears everything a former run left behind. The files are closed before decompress() can
    // replace the unpacker, whose destruction deletes the folder they may lie in.
    m_players.clear();
    m_annotators.clear();
    m_tournaments.clear();
    m_games.close();
    m_annotations.close();
    m_header.close();
    m_basePath.clear();
    m_gameRecords = m_read = m_skipped = 0;
    m_cancelled = m_waiting = false;
    m_overwriteEco = Services::configuration()->boolValue(Configuration::advancedOverwriteEco);

    const QFileInfo file(filename());
    const QString suffix = file.suffix();
    if (suffix.compare(QLatin1String("cbv"), Qt::CaseInsensitive) == 0
        || suffix.compare(QLatin1String("cbz"), Qt::CaseInsensitive) == 0) {
        if (!decompress()) {
            if (m_cancelled)
                return IOStatus::cancelled();
            const QString reason = m_decompress->errorString();
            const IOStatus status = setImportError(suffix);
            // Replaces the general text set by setImportError() with the unpacker's reason; the
            // returned status carries both.
            if (!reason.isEmpty())
                setError(reason);
            return reason.isEmpty() ? status : IOStatus(status.errorMessage() + QLatin1Char(' ') + reason);
        }
    } else {
        // canonicalFilePath() is empty for a file that does not exist. The plain path then serves
        // instead, and opening the header below reports the failure.
        const QString canonical = file.canonicalFilePath();
        m_basePath = QFileInfo(canonical.isEmpty() ? file.filePath() : canonical).path() + QLatin1Char('/')
            + file.completeBaseName();
    }

    m_header.setFileName(companion(cbh));
    if (!m_header.open(QIODevice::ReadOnly))
        return setImportError(cbh);
    // The file header is as long as one game record, so after this read the file stands at the
    // first game, where hasNext() goes on.
    const ZerezBaseRecord header(m_header.read(RecordSize));
    if (header.size() < RecordSize)
        return setImportError(cbh);
    // Used for the log message only; an unknown writer does not stop the import.
    const char writer = char(header.byte(2));
    Services::log()->debug(LogArea::ZerezBase,
        writer == LightWriter ? QStringLiteral("'%1' was created by ZerezBase Light").arg(filename())
            : writer == FullWriter ? QStringLiteral("'%1' was created by ZerezBase").arg(filename())
                                   : QStringLiteral("'%1' was created by unknown application").arg(filename()));
    // The count includes the header record; no count can exceed what the file holds.
    const qint64 announced = qint64(header.value(6, 4)) - 1;
    // A stored count of 101 means 100 games; a stored 0 would give -1 and is raised to 0. A count
    // larger than the file is noticed in hasNext(), when a record comes up short.
    m_gameRecords = int(qBound<qint64>(0, announced, qint64(std::numeric_limits<int>::max())));

    const auto itemText = [](const ZerezBaseRecord &record, int pos) { return record.text(pos); };
    // "Last, First" needs both parts; with one of them empty the other stands alone, without a
    // comma.
    if (!readItemList(QStringLiteral("cbp"), [&](const ZerezBaseRecord &record) {
            const QString last = itemText(record, 9);
            const QString first = itemText(record, 39);
            m_players.append(!last.isEmpty() && !first.isEmpty() ? last + QStringLiteral(", ") + first
                    : last.isEmpty()                              ? first
                                                                  : last);
        }))
        return setImportError(QStringLiteral("cbp"));
    if (!readItemList(QStringLiteral("cbt"), [&](const ZerezBaseRecord &record) {
            m_tournaments.append({itemText(record, 9), itemText(record, 49), record.leDate(79).toString()});
        }))
        return setImportError(QStringLiteral("cbt"));
    if (!readItemList(QStringLiteral("cbc"),
            [&](const ZerezBaseRecord &record) { m_annotators.append(itemText(record, 9)); }))
        return setImportError(QStringLiteral("cbc"));

    m_games.setFileName(companion(QStringLiteral("cbg")));
    if (!m_games.open(QIODevice::ReadOnly))
        return setImportError(QStringLiteral("cbg"));
    m_gamesSize = m_games.size();
    m_annotations.setFileName(companion(QStringLiteral("cba")));
    if (!m_annotations.open(QIODevice::ReadOnly))
        return setImportError(QStringLiteral("cba"));
    m_annotationsSize = m_annotations.size();
    return IOStatus::ok();
}

// Passes each record of an item file to the decoder, in file order. Returns false if the file
// cannot be opened or ends before all live records are found; a live count of 0 succeeds with
// nothing decoded.
bool ZerezBaseImport::readItemList(
    const QString &extension, const std::function<void(const ZerezBaseRecord &)> &decoder)
{
    QFile file(companion(extension));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const ZerezBaseRecord header(file.read(ItemHeaderSize));
    if (header.size() < ItemHeaderSize)
        return false;
    const quint32 dataSize = header.leValue(12, 4);
    const quint32 live = header.leValue(20, 4);
    const quint32 extra = header.leValue(24, 4);
    // The size is checked before it is used as a read length. The extra bytes lengthen the header,
    // so the records start only after them; with none, the file already stands at the first
    // record.
    if (dataSize > maxItemSize || (extra > 0 && !file.seek(ItemHeaderSize + qint64(extra))))
        return false;
    const qint64 recordSize = qint64(dataSize) + ItemRecordExtra;
    for (quint32 decoded = 0; decoded < live;) {
        const ZerezBaseRecord record(file.read(recordSize));
        if (record.size() < recordSize)
            return false;
        // Deleted records keep their place, so that positions are record numbers.
        decoder(record);
        // Deleted records do not count towards the live total. With 3 live records and 1 deleted
        // among them, the loop reads 4 and the list gets 4 entries.
        if (qint32(record.leValue(0, 4)) != DeletedItem)
            ++decoded;
    }
    return true;
}

// Does the real work of reading: it decodes the next game into m_current and marks it as waiting.
// Calling it again before next() changes nothing, so no game is lost.
bool ZerezBaseImport::hasNext()
{
    if (m_waiting)
        return true;
    // Read again for each game, so a changed setting applies from the next game on.
    m_overwriteEco = Services::configuration()->boolValue(Configuration::advancedOverwriteEco);
    if (m_read + m_skipped >= m_gameRecords)
        return false;
    m_current = Game();
    const QByteArray bytes = m_header.read(RecordSize);
    if (bytes.size() < RecordSize) {
        setError(QStringLiteral("'%1' announces %2 games but holds %3")
                     .arg(QFileInfo(m_header.fileName()).fileName())
                     .arg(m_gameRecords)
                     .arg(m_read + m_skipped));
        // Ends the import: nothing more comes.
        m_gameRecords = m_read + m_skipped;
        return false;
    }
    const ZerezBaseRecord record(bytes);
    bool read;
    if (record.byte(0) & TextRecord) {
        read = readIntroduction(&m_current, record.value(1, 4));
    } else {
        // The tags come first, so that a game whose moves cannot be decoded still has its players
        // and event.
        readHeaderRecord(bytes);
        read = readGame(&m_current, record.value(1, 4), record.value(5, 4));
        // Has to follow readGame(), because the code is asked of the game once its moves are in
        // place; readHeaderRecord() leaves the stored code out in this case.
        if (m_overwriteEco)
            m_current.setTag(TagECO, m_current.eco());
    }
    // A game that failed to decode is counted as skipped but still handed out, with whatever was
    // set before the failure. The sum of both counters is thus the number of header records
    // consumed.
    ++(read ? m_read : m_skipped);
    m_waiting = true;
    return true;
}

// Fills the tags of m_current from one header record. The names are record numbers into the lists
// of prepare(); QList::value() gives an empty entry for a number out of range, so a damaged number
// yields an empty tag rather than a crash.
bool ZerezBaseImport::readHeaderRecord(const QByteArray &bytes)
{
    const ZerezBaseRecord record(bytes);
    Game &game = m_current;
    game.setTag(TagWhite, m_players.value(int(record.value3(9))));
    game.setTag(TagBlack, m_players.value(int(record.value3(12))));
    const Tournament tournament = m_tournaments.value(int(record.value3(15)));
    game.setTag(TagEvent, tournament.title);
    game.setTag(TagSite, tournament.place);
    game.setTag(TagEventDate, tournament.date);
    const QString annotator = m_annotators.value(int(record.value3(18)));
    if (!annotator.isEmpty())
        game.setTag(QStringLiteral("Annotator"), annotator);
    game.setTag(TagDate, record.date(24).toString());
    // Round 0 means that no tag is set. Round 3 with sub-round 2 gives "3.2", with sub-round 0
    // just "3".
    if (const int round = record.byte(29)) {
        const int subRound = record.byte(30);
        game.setTag(TagRound,
            subRound ? QStringLiteral("%1.%2").arg(round).arg(subRound) : QString::number(round));
    }
    game.setResult(result(record.byte(27)));
    // A rating of 0 leaves the tag unset, and larger values are capped: 5000 becomes "4095".
    const auto rating = [&game](Tag tag, quint32 value) {
        if (value > 0)
            game.setTag(tag, QString::number(qMin<quint32>(value, 4095)));
    };
    rating(TagWhiteElo, record.value2(31));
    rating(TagBlackElo, record.value2(33));
    if (!m_overwriteEco && record.value2(35) >= 128)
        game.setTag(TagECO, eco(record.value2(35)));
    return true;
}

bool ZerezBaseImport::seek(QFile &file, qint64 offset)
{
    // Games usually follow each other: a seek to where the file stands would drop its
    // read buffer for nothing.
    return file.pos() == offset || file.seek(offset);
}

// Reads exactly length bytes from the current position or fails. Pass only m_games or
// m_annotations, since any other file would be measured by the size of the annotations.
bool ZerezBaseImport::readBlock(QFile &file, qint64 length, QByteArray *bytes) const
{
    // A length beyond the file's end is damage; nothing that large is allocated. The
    // files are read, never written, while the import runs: their sizes are kept.
    const qint64 size = &file == &m_games ? m_gamesSize : m_annotationsSize;
    // With 10 bytes left, a length of 20 is refused. Negative lengths arise when a stored length
    // is smaller than the parts subtracted from it, and an offset beyond the end makes the
    // remainder negative, so both end here.
    if (length < 0 || length > size - file.pos())
        return false;
    *bytes = file.read(length);
    return bytes->size() == length;
}

// Head, optional set-up position and moves lie one after the other in the game file and are read
// in that order without further seeks. One decoder serves all the parts, because it carries its
// piece map and snapshots from one call to the next.
bool ZerezBaseImport::readGame(Game *game, quint32 gameOffset, quint32 annotationOffset)
{
    // Counts from 1; the counters move on only after this method has returned.
    const int number = m_read + m_skipped + 1;
    QByteArray bytes;
    if (!seek(m_games, gameOffset) || !readBlock(m_games, GameHeadSize, &bytes))
        return false;
    const quint32 head = ZerezBaseRecord(bytes).value(0, 4);
    // The low 24 bits are the length of the whole entry, head included: a head of 0x01000120 gives
    // 288 bytes.
    const qint64 length = head & 0xFFFFFF;
    ZerezBaseDecoder decoder;
    qint64 moveBytes = length - GameHeadSize;
    if (head & SetupFlag) {
        moveBytes -= PositionSize;
        if (!readBlock(m_games, PositionSize, &bytes) || !decoder.decodePosition(ZerezBaseRecord(bytes), game)) {
            Services::log()->error(
                LogArea::ZerezBase, QStringLiteral("could not decode starting position in game %1").arg(number));
            return false;
        }
    }
    if (!readBlock(m_games, moveBytes, &bytes) || !decoder.decodeGame(ZerezBaseRecord(bytes), game, number))
        return false;
    // Offset 0 stands for a game without annotations. If reading them fails, the game counts as
    // skipped although its moves are already in place.
    if (annotationOffset != 0) {
        if (!seek(m_annotations, annotationOffset) || !readBlock(m_annotations, AnnotationHeadSize, &bytes))
            return false;
        const qint64 total = ZerezBaseRecord(bytes).value(10, 4);
        // A total no larger than the head means there are no entries; that is not an error.
        if (total >= AnnotationHeadSize + 1) {
            if (!readBlock(m_annotations, total - AnnotationHeadSize, &bytes))
                return false;
            decoder.decodeAnnotations(ZerezBaseRecord(bytes), game);
        }
    }
    return true;
}

// A text record has no set-up position and no annotations: what follows the head is passed to the
// decoder as one block.
bool ZerezBaseImport::readIntroduction(Game *game, quint32 offset)
{
    QByteArray bytes;
    if (!seek(m_games, offset) || !readBlock(m_games, GameHeadSize, &bytes))
        return false;
    const qint64 length = ZerezBaseRecord(bytes).value(1, 3);
    if (!readBlock(m_games, length - GameHeadSize, &bytes))
        return false;
    ZerezBaseDecoder decoder;
    return decoder.decodeIntroduction(ZerezBaseRecord(bytes), game, m_read + m_skipped + 1);
}

// Works without a prior hasNext(), which it then calls itself; at the end it returns an empty
// game. The exchange leaves m_current empty.
Game ZerezBaseImport::next()
{
    if (!m_waiting && !hasNext())
        return Game();
    m_waiting = false;
    return std::exchange(m_current, Game());
}

int ZerezBaseImport::progress() const
{
    // Widened before the multiplication, since 30 million games times 100 would overflow an int.
    // No games gives 0 instead of a division by zero; 50 of 200 gives 25.
    return m_gameRecords == 0 ? 0 : int(qint64(m_read + m_skipped) * 100 / m_gameRecords);
}
