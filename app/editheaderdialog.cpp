/*
 * Puts a fixed set of game tags into a form with one line edit each and gives them back as a tag
 * list. setTags comes first: it keeps the whole list, and tags() lays the edited texts over a copy
 * of it.
 */
#include "editheaderdialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

namespace {

const char *const kRoster[] = {"Event", "Site", "Date", "Round", "White", "Black", "Result", "ECO"};

} // namespace

EditHeaderDialog::EditHeaderDialog(Database *, int, QWidget *parent)
    : Dialog(parent)
{
    setWindowTitle(tr("Edit game header"));
    auto *form = new QFormLayout(this);
    for (const char *tag : kRoster) {
        auto *edit = new QLineEdit(this);
        m_edits.insert(QString::fromLatin1(tag), edit);
        form->addRow(tr(tag), edit);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

void EditHeaderDialog::setTags(const TagList &tags)
{
    m_tags = tags;
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it)
        it.value()->setText(tags.value(it.key(), QString()));
}

TagList EditHeaderDialog::tags() const
{
    // Starting from the stored list carries tags that have no line edit through unchanged.
    TagList tags = m_tags;
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it) {
        const QString value = it.value()->text().trimmed();
        // A blank field does not add a tag that was absent, but clearing a present one stores the
        // empty value.
        if (value.isEmpty() && !tags.contains(it.key()))
            continue;
        tags.setValue(it.key(), value);
    }
    return tags;
}
