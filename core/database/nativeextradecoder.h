// Answers questions about one stored game's annotation record without building the
// game: which node has a comment holding a text or matching a pattern, which node
// carries a NAG, whether a tag's value holds a text, which tags the game has. It walks
// the record section by section, skips what the question does not need and stops at
// the first hit, so per-game searches over large databases stay cheap.
//
// The record may come from someone else's file: every read stops at the end of the
// data, and a section it does not know ends the walk with a warning.
#pragma once

#include "nativerecord.h"

#include <nagset.h>

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

class NativeExtraDecoder
{
public:
    // The kind of section a scan stops at; also what decode() returns on finding one.
    enum Scope {
        CommentsScope = 1,
        NagsScope = 2,
        StandardTagsScope = 3,
        ExtraTagsScope = 4,
        TagsScope = 5,
    };
    static constexpr quint16 NotFound = 0xFFFF;

    // The stored record, raw or compressed.
    explicit NativeExtraDecoder(const QByteArray &record);

    // Scans from the reader's position to the next section of the scope and returns its
    // kind (1 comments, 2 NAGs, 3 standard tags, 4 extra tags), the reader on its first
    // entry; 0 when no such section is left.
    int decode(NativeRecord::Reader &reader, Scope scope) const;

    // The first "S" section holds the code, and its first entry's value contains the
    // text, ignoring case.
    bool containsStandardTag(int code, const QString &text) const;
    // The first "T" section holds the name (case-sensitive), and its first entry's value
    // contains the text, ignoring case.
    bool containsExtraTag(const QString &name, const QString &text) const;
    // The encoder id of the first precomment or comment that contains the text, ignoring
    // case, or that the pattern matches; NotFound when none does.
    quint16 findComment(const QString &text) const;
    quint16 findComment(const QRegularExpression &pattern) const;
    // The encoder id of the first node that carries the NAG; NotFound when none does.
    quint16 findNag(Nag nag) const;
    // The names of all tags, in record order.
    QStringList tags() const;

    // The names of one tag section (values skipped); each reader consumes its section.
    static QStringList standardTags(NativeRecord::Reader &reader);
    static QStringList extraTags(NativeRecord::Reader &reader);
    static void skipVariations(NativeRecord::Reader &reader);
    static void skipComments(NativeRecord::Reader &reader);
    static void skipNags(NativeRecord::Reader &reader);
    static void skipStandardTags(NativeRecord::Reader &reader);
    static void skipExtraTags(NativeRecord::Reader &reader);

private:
    template<class Test>
    quint16 firstComment(Test matches) const;

    QByteArray m_record;
};
