// Editing the tags that several games share: the common tags of a set are found, the
// user edits them, and the changed and cleared tags are written to every game of the
// set. Changes of Event, Site, Date, EventDate and Round alone are written in one
// statement; any other change rewrites each game.
#pragma once

#include <taglist.h>

#include <QStringList>

class Database;
class Game;
class GameSet;

class EditTags
{
public:
    TagList findCommonTags(const GameSet &set);
    void setCommonTags(const TagList &edited);
    // The edited tags without those that must not be written: per-game tags that were
    // not common, and placeholder values.
    TagList removeEmptyTags(const TagList &edited) const;
    // The common tags the edited list no longer holds.
    QStringList clearedTags(const TagList &edited) const;
    void updateTags(const GameSet &set);
    // Applies the edit to one game in memory; its modified flag stays as it was.
    void updateTags(Game *game) const;

    QStringList namesToClear() const { return m_namesToClear; }

private:
    TagList m_commonTags;
    TagList m_tagsToSet;
    QStringList m_namesToSet;
    QStringList m_namesToClear;
};
