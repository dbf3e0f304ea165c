/*
 * Unpacks the record once, at construction, and lets each question walk the raw bytes with a
 * reader of its own, so questions share no position. The scan moves from section marker to section
 * marker until it meets the wanted kind, and the caller then reads the entries. This works only
 * while each section is consumed exactly, terminator included, before the scan goes on. A record
 * that could not be unpacked is empty and yields no hits.
 */
#include "nativeextradecoder.h"

#include "nativedecoder.h"

#include <log.h>
#include <services.h>

#include <taglist.h>

using NativeRecord::Reader;

namespace {

// The most bytes the warning about an unknown section says it skips.
constexpr qsizetype maxSkipped = 1000000;

void skipString(Reader &reader)
{
    const quint32 bytes = quint32(reader.int32());
    // The null marker stands in the place of a length and no bytes follow it, so skipping by its
    // value would lose the entries behind it.
    if (bytes != NativeRecord::NullString)
        reader.skip(qsizetype(bytes));
}

// A name or value as text, ignoring case.
bool holds(const QString &value, const QString &text)
{
    return value.contains(text, Qt::CaseInsensitive);
}

} // namespace

NativeExtraDecoder::NativeExtraDecoder(const QByteArray &record)
    : m_record(NativeDecoder::rawAnnotations(record))
{ }

int NativeExtraDecoder::decode(Reader &reader, Scope scope) const
{
    while (!reader.atEnd()) {
        const char type = char(reader.int8());
        switch (type) {
        case NativeRecord::Comments:
        case NativeRecord::Precomments:
            // On a match the marker byte is already consumed. The caller must read the section to
            // its end before scanning again, or entry bytes would be taken for section markers.
            if (scope == CommentsScope)
                return CommentsScope;
            skipComments(reader);
            break;
        case NativeRecord::Nags:
            if (scope == NagsScope)
                return NagsScope;
            skipNags(reader);
            break;
        case NativeRecord::StandardTags:
            if (scope == StandardTagsScope || scope == TagsScope)
                return StandardTagsScope;
            skipStandardTags(reader);
            break;
        case NativeRecord::ExtraTags:
            if (scope == ExtraTagsScope || scope == TagsScope)
                return ExtraTagsScope;
            skipExtraTags(reader);
            break;
        case NativeRecord::Variations:
            skipVariations(reader);
            break;
        default:
            Services::log()->warning(LogArea::Database,
                QStringLiteral("cannot decode unknown annotation type %1 (%2 bytes to read)")
                    .arg(QChar(QLatin1Char(type)))
                    .arg(qMin(reader.remaining(), maxSkipped)));
            // Sections carry no length, so the start of the next one cannot be found behind an
            // unknown type. The result is the same as at the end of the record, and callers keep
            // what they have collected.
            return 0;
        }
    }
    return 0;
}

void NativeExtraDecoder::skipVariations(Reader &reader)
{
    while (!reader.atEnd()) {
        if (reader.int16() == NativeRecord::EndOfSection)
            return;
        // Consumes the moves together with their closing zero, leaving the reader on the next
        // branch id. An entry of two moves takes 2 + 3 * 4 = 14 bytes.
        while (!reader.atEnd() && reader.int32() != 0) { }
    }
}

void NativeExtraDecoder::skipComments(Reader &reader)
{
    while (!reader.atEnd()) {
        if (reader.int16() == NativeRecord::EndOfSection)
            return;
        skipString(reader);
    }
}

void NativeExtraDecoder::skipNags(Reader &reader)
{
    while (!reader.atEnd()) {
        if (reader.int16() == NativeRecord::EndOfSection)
            return;
        reader.int8();
    }
}

void NativeExtraDecoder::skipStandardTags(Reader &reader)
{
    while (!reader.atEnd()) {
        if (reader.int8() == 0)
            return;
        skipString(reader);
    }
}

void NativeExtraDecoder::skipExtraTags(Reader &reader)
{
    QString name;
    // The call reads only the name, so the value has to be skipped here or it would be read as the
    // next name.
    while (NativeRecord::nextExtraTag(reader, name))
        skipString(reader);
}

QStringList NativeExtraDecoder::standardTags(Reader &reader)
{
    QStringList names;
    while (!reader.atEnd()) {
        const quint8 code = reader.uint8();
        if (code == 0)
            break;
        skipString(reader);
        names.append(StandardTags::standardTag(code));
    }
    return names;
}

QStringList NativeExtraDecoder::extraTags(Reader &reader)
{
    QStringList names;
    QString name;
    while (NativeRecord::nextExtraTag(reader, name)) {
        skipString(reader);
        names.append(name);
    }
    return names;
}

// Walks the comments in record order, not game order: the encoder writes precomments first, so a
// precomment on node 9 is found before a comment on node 2.
template<class Test>
quint16 NativeExtraDecoder::firstComment(Test matches) const
{
    Reader reader(m_record);
    // Precomments and comments are separate sections of the same scope, so the scan resumes after
    // the first one ends.
    while (decode(reader, CommentsScope) == CommentsScope) {
        while (!reader.atEnd()) {
            const qint16 node = reader.int16();
            if (node == NativeRecord::EndOfSection)
                break;
            if (matches(reader.string()))
                return quint16(node);
        }
    }
    return NotFound;
}

quint16 NativeExtraDecoder::findComment(const QString &text) const
{
    return firstComment([&text](const QString &comment) { return holds(comment, text); });
}

quint16 NativeExtraDecoder::findComment(const QRegularExpression &pattern) const
{
    return firstComment([&pattern](const QString &comment) { return comment.contains(pattern); });
}

quint16 NativeExtraDecoder::findNag(Nag nag) const
{
    Reader reader(m_record);
    while (decode(reader, NagsScope) == NagsScope) {
        while (!reader.atEnd()) {
            const qint16 node = reader.int16();
            if (node == NativeRecord::EndOfSection)
                break;
            // The encoder stores the NAG as a signed byte, so it is read back unsigned: 140 is
            // written as -116 and compares as 140 again.
            if (int(reader.uint8()) == int(nag))
                return quint16(node);
        }
    }
    return NotFound;
}

bool NativeExtraDecoder::containsStandardTag(int code, const QString &text) const
{
    Reader reader(m_record);
    if (decode(reader, StandardTagsScope) != StandardTagsScope)
        return false;
    while (!reader.atEnd()) {
        const quint8 entry = reader.uint8();
        // Tested before the code, so asking for code 0 meets the terminator and gives false.
        if (entry == 0)
            return false;
        if (int(entry) == code)
            return holds(reader.string(), text);
        skipString(reader);
    }
    return false;
}

bool NativeExtraDecoder::containsExtraTag(const QString &name, const QString &text) const
{
    Reader reader(m_record);
    if (decode(reader, ExtraTagsScope) != ExtraTagsScope)
        return false;
    QString entry;
    // The first entry with the name settles the answer, even if a later duplicate would hold the
    // text.
    while (NativeRecord::nextExtraTag(reader, entry)) {
        if (entry == name)
            return holds(reader.string(), text);
        skipString(reader);
    }
    return false;
}

// Uses one reader throughout: each list function stops behind its section's terminator, where the
// next scan picks up. With variations, standard tags and extra tags in the record, the scans
// return 3, 4 and then 0, which ends the loop.
QStringList NativeExtraDecoder::tags() const
{
    QStringList names;
    Reader reader(m_record);
    for (;;) {
        const int kind = decode(reader, TagsScope);
        if (kind == StandardTagsScope)
            names += standardTags(reader);
        else if (kind == ExtraTagsScope)
            names += extraTags(reader);
        else
            return names;
    }
}
