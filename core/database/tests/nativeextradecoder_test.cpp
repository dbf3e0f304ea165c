// The annotation scanner's queries on hand-made records (sections in orders the encoder
// does not write, repeated sections, unknown sections, compressed and empty records) and
// on a record written by the encoder.
#include "databasetestsupport.h"

#include <nativeencoder.h>
#include <nativeextradecoder.h>
#include <nativerecord.h>

#include <QRegularExpression>

namespace {

using namespace databasetest;
using NativeRecord::Writer;

// Builds annotation records byte by byte and checks which nodes, tag matches and tag names the
// decoder reports for them. Each call on a Record appends one whole section to a shared byte
// array, so the order of the chained calls is the order of the sections in the record. The
// finished bytes go to a NativeExtraDecoder, whose answers are compared with values worked out by
// hand. One test takes its bytes from NativeEncoder instead, which ties the hand-made layout to
// the real one.
constexpr int annotatorCode = 1;
// TagQueries expects the decoder to name code 1 Annotator and code 32 Termination, so both
// constants must match the codes the decoder uses.
constexpr int terminationCode = 32;

// Builds an annotation record section by section.
class Record
{
public:
    // Serves both Comments and Precomments, which differ only in the type byte. Each entry is a
    // 16-bit node followed by the text.
    Record &comments(char type, std::initializer_list<std::pair<qint16, const char *>> entries)
    {
        m_writer.int8(type);
        for (const auto &[node, text] : entries) {
            m_writer.int16(node);
            m_writer.string(QString::fromUtf8(text));
        }
        // A section carries no length, so only this marker, standing where the next node would be,
        // tells a reader that the entries are over.
        m_writer.int16(NativeRecord::EndOfSection);
        return *this;
    }
    Record &nags(std::initializer_list<std::pair<qint16, int>> entries)
    {
        m_writer.int8(NativeRecord::Nags);
        for (const auto &[node, nag] : entries) {
            m_writer.int16(node);
            m_writer.int8(qint8(nag));
        }
        m_writer.int16(NativeRecord::EndOfSection);
        return *this;
    }
    // Entries start with a one-byte code instead of a node, so a zero code ends the section and
    // cannot be used for a tag.
    Record &standardTags(std::initializer_list<std::pair<int, const char *>> entries)
    {
        m_writer.int8(NativeRecord::StandardTags);
        for (const auto &[code, value] : entries) {
            m_writer.int8(qint8(code));
            m_writer.string(QString::fromUtf8(value));
        }
        m_writer.int8(0);
        return *this;
    }
    Record &extraTags(std::initializer_list<std::pair<const char *, const char *>> entries)
    {
        m_writer.int8(NativeRecord::ExtraTags);
        for (const auto &[name, value] : entries) {
            m_writer.string(QString::fromUtf8(name));
            m_writer.string(QString::fromUtf8(value));
        }
        // An empty name ends the section, so no entry may have one; an empty value is allowed.
        m_writer.string(QString());
        return *this;
    }
    // Writes a section with a single variation. The zero after the moves ends the variation and
    // EndOfSection ends the section, so a zero among the moves would cut the variation short.
    Record &variation(qint16 node, std::initializer_list<qint32> moves)
    {
        m_writer.int8(NativeRecord::Variations);
        m_writer.int16(node);
        for (const qint32 move : moves)
            m_writer.int32(move);
        m_writer.int32(0);
        m_writer.int16(NativeRecord::EndOfSection);
        return *this;
    }
    Record &raw(QByteArrayView bytes)
    {
        m_bytes.append(bytes);
        return *this;
    }
    // Returns the array by value, so the result outlives the temporary Record of a chained
    // expression.
    QByteArray bytes() const { return m_bytes; }

private:
    // Must stay declared before m_writer: members are initialized in declaration order, and the
    // writer is constructed on this array.
    QByteArray m_bytes;
    Writer m_writer {m_bytes};
};

class NativeExtraDecoderTest : public DatabaseTest
{ };

TEST_F(NativeExtraDecoderTest, CommentsAcrossSections)
{
    // The variation comes first, so a search has to step over its moves to reach any text. The
    // move values are arbitrary numbers, as no board is involved.
    const QByteArray record = Record()
                                  .variation(2, {0x1234, 0x2345})
                                  .comments(NativeRecord::Precomments, {{3, "Nothing here"}, {4, "An Open File"}})
                                  .nags({{3, 1}})
                                  .comments(NativeRecord::Comments, {{6, "a quiet move"}, {9, "A BRILLIANT idea"}})
                                  .bytes();
    struct Case
    {
        const char *text;
        quint16 node;
    };
    const Case cases[] = {
        {"open file", 4},      // a precomment counts as a comment, case ignored
        {"brilliant", 9},      // in a later section after a section without a match
        {"quiet", 6},
        {"NOTHING", 3},
        {"missing", NativeExtraDecoder::NotFound},
    };
    // The compressed form answers the same.
    for (const QByteArray &stored : {record, NativeEncoder::compressed(record)}) {
        // NativeEncoder::compressed packs the record even where the encoder itself would keep the
        // raw form because too little is saved.
        const NativeExtraDecoder decoder(stored);
        for (const Case &c : cases)
            EXPECT_EQ(decoder.findComment(QString::fromLatin1(c.text)), c.node) << c.text;
        EXPECT_EQ(decoder.findComment(QRegularExpression(QStringLiteral("\\bq\\w+t\\b"))), 6);
        EXPECT_EQ(decoder.findComment(QRegularExpression(QStringLiteral("^A [A-Z]+ idea$"))), 9);
        // Unlike the string search, a regular expression keeps its own case rules: "brilliant"
        // misses the "BRILLIANT" that the string search finds at node 9.
        EXPECT_EQ(decoder.findComment(QRegularExpression(QStringLiteral("brilliant"))), NativeExtraDecoder::NotFound);
    }
}

TEST_F(NativeExtraDecoderTest, NagsInASecondSection)
{
    const NativeExtraDecoder decoder(Record()
                                         .nags({{2, 1}, {5, 4}})
                                         .comments(NativeRecord::Comments, {{2, "text"}})
                                         .nags({{7, 3}, {8, 4}})
                                         .bytes());
    EXPECT_EQ(decoder.findNag(Nag(1)), 2);
    // NAG 4 stands at node 5 and again at node 8 in the later section; the first in record order
    // is returned.
    EXPECT_EQ(decoder.findNag(Nag(4)), 5);
    EXPECT_EQ(decoder.findNag(Nag(3)), 7);
    // The number 2 occurs in the record only as a node, which must not be taken for a NAG.
    EXPECT_EQ(decoder.findNag(Nag(2)), NativeExtraDecoder::NotFound);
}

TEST_F(NativeExtraDecoderTest, TagQueries)
{
    const NativeExtraDecoder decoder(Record()
                                         .comments(NativeRecord::Comments, {{1, "before the tags"}})
                                         .standardTags({{annotatorCode, "Smith"}, {terminationCode, "Time forfeit"},
                                             {annotatorCode, "Jones"}})
                                         .extraTags({{"WhiteClock", "1:30:00"}, {"Empty", ""}})
                                         // Only the first section of each kind is asked.
                                         .standardTags({{terminationCode, "adjudication"}})
                                         .extraTags({{"Later", "x"}})
                                         .bytes());
    // The code is used when standard is true, the name otherwise; the other one is a placeholder.
    struct Case
    {
        bool standard;
        int code;
        const char *name;
        const char *text;
        bool expected;
    };
    // An empty text matches a tag that is present, as "Empty" shows, but not an absent one, as
    // code 2 shows.
    const Case cases[] = {
        {true, terminationCode, "", "time", true},
        {true, terminationCode, "", "FORFEIT", true},
        {true, terminationCode, "", "adjudication", false},
        {true, annotatorCode, "", "smith", true},
        {true, annotatorCode, "", "jones", false}, // the first entry of the code decides
        {true, 2, "", "", false},
        {false, 0, "WhiteClock", "1:30", true},
        {false, 0, "whiteclock", "1:30", false}, // names are case-sensitive
        {false, 0, "Empty", "", true},
        {false, 0, "Later", "x", false},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const bool found = c.standard ? decoder.containsStandardTag(c.code, text)
                                      : decoder.containsExtraTag(QString::fromUtf8(c.name), text);
        EXPECT_EQ(found, c.expected) << c.code << " " << c.name << " " << c.text;
    }
    // Unlike the two contains queries, tags() walks every section and keeps repeats: three
    // standard names, two extra ones, then one from each later section.
    EXPECT_EQ(decoder.tags(),
        QStringList({QStringLiteral("Annotator"), QStringLiteral("Termination"), QStringLiteral("Annotator"),
            QStringLiteral("WhiteClock"), QStringLiteral("Empty"), QStringLiteral("Termination"),
            QStringLiteral("Later")}));
}

TEST_F(NativeExtraDecoderTest, EncodedGame)
{
    // Nodes count the plies from 1, so e4 is node 1, e5 with its NAG node 2 and Nf3 node 3.
    const Game game = gameFromPgn(QStringLiteral("[Annotator \"Smith\"]\n[WhiteClock \"0:59:00\"]\n\n"
                                                 "1. e4 {Best by test} e5 $2 2. Nf3 {A Knight} Nc6 *"));
    const NativeExtraDecoder decoder(NativeEncoder(game).annotations());
    EXPECT_EQ(decoder.tags(), QStringList({QStringLiteral("Annotator"), QStringLiteral("WhiteClock")}));
    EXPECT_EQ(decoder.findComment(QStringLiteral("knight")), 3);
    EXPECT_EQ(decoder.findComment(QStringLiteral("best")), 1);
    EXPECT_EQ(decoder.findNag(Nag(2)), 2);
    EXPECT_TRUE(decoder.containsExtraTag(QStringLiteral("WhiteClock"), QStringLiteral("59")));
}

TEST_F(NativeExtraDecoderTest, EmptyUnknownAndDamagedRecords)
{
    // Drops what was logged earlier, so that the check at the end sees only this test's lines.
    takeLogLines();
    const QByteArray comment = Record().comments(NativeRecord::Comments, {{4, "kept"}}).bytes();
    const QByteArray tags = Record().standardTags({{annotatorCode, "Smith"}}).bytes();
    struct Case
    {
        const char *what;
        QByteArray record;
        quint16 comment;
        QStringList tags;
    };
    // The byte arrays with embedded zeros are given explicit lengths, since a plain literal would
    // end at the first zero. The cut string claims 0x7fffffff bytes with none left, and the "Z"
    // record announces 16 bytes but holds no zlib stream.
    const Case cases[] = {
        {"empty", QByteArray(), NativeExtraDecoder::NotFound, {}},
        // What comes before an unknown section is found, nothing after it.
        {"unknown", comment + "Q\x01\x02" + tags, 4, {}},
        {"unknown after tags", tags + "Q" + comment, NativeExtraDecoder::NotFound, {QStringLiteral("Annotator")}},
        // A string claiming more than the record holds.
        {"cut", Record().comments(NativeRecord::Comments, {}).bytes().left(1) + QByteArray("\x00\x04\x7f\xff\xff\xff", 6),
            NativeExtraDecoder::NotFound, {}},
        {"not decompressible", QByteArray("Z\x00\x00\x00\x10garbage", 12), NativeExtraDecoder::NotFound, {}},
    };
    for (const Case &c : cases) {
        const NativeExtraDecoder decoder(c.record);
        EXPECT_EQ(decoder.findComment(QStringLiteral("kept")), c.comment) << c.what;
        EXPECT_EQ(decoder.findNag(Nag(1)), NativeExtraDecoder::NotFound) << c.what;
        // The empty text would match any tag named "x", so false means that no such tag was found.
        EXPECT_FALSE(decoder.containsExtraTag(QStringLiteral("x"), QString())) << c.what;
        EXPECT_EQ(decoder.tags(), c.tags) << c.what;
    }
    // The count covers everything after the Q: its two bytes and the 17 of the tags section, 19 in
    // all.
    EXPECT_FALSE(takeLogLines()
                     .filter(QStringLiteral("cannot decode unknown annotation type Q (%1 bytes to read)")
                                 .arg(2 + tags.size()))
                     .isEmpty());
}

} // namespace
