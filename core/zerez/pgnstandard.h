// The PGN vocabulary shared by the game model, readers, writers and editors:
// result texts, standard tag names and empty tag values.
#pragma once

#include <QString>
#include <QStringList>

#include "results.h"
#include "tag.h"

class PgnStandard
{
public:
    static QString resultToString(Result r);
    static Result stringToResult(const QString &s);
    static QStringList tagNames();
    static QString colorTag(Color c);
    static QString emptyValue(Tag t);
    static bool isEmptyValue(Tag t, const QString &v);
    static bool isEmptyValue(const QString &v);
};
