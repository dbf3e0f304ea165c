// The game-header editor: the seven roster tags of a game in a small form.
#pragma once

#include <taglist.h>

#include <dialog.h>
#include <QMap>

class Database;
class QLineEdit;

class EditHeaderDialog : public Dialog
{
    Q_OBJECT

public:
    EditHeaderDialog(Database *database, int game, QWidget *parent);

    void setTags(const TagList &tags);
    TagList tags() const;
    void evaluate(const Board &) { }
    void showIndividualTags(bool) { }
    QLineEdit *edit(const QString &tag) const { return m_edits.value(tag); }

private:
    TagList m_tags;
    QMap<QString, QLineEdit *> m_edits;
};
