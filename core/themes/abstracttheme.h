// What piece and square themes share: a name (empty for no theme), the device-pixel size of
// a logical size, and the listing of the theme files in a folder.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

class AbstractTheme
{
public:
    virtual ~AbstractTheme() = default;

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    bool isValid() const { return !m_name.isEmpty(); }

    // The files of the folder ending in the suffix, by name ignoring case, without the suffix.
    static QStringList findFiles(const QString &folder, const QString &suffix);

private:
    QString m_name;
};
