/*
 * Adapts the general path list to CTG books: the constructor loads the stored paths, checkBook
 * throws out added files that fail verification, and exec writes the list back only on OK.
 */
#include "bookdialog.h"

#include "messagedialog.h"

#include <configuration.h>
#include <ctgbook.h>
#include <dialogrunners.h>
#include <services.h>

BookDialog::BookDialog(QWidget *parent)
    : PathDialog(parent)
{
    setMask(QStringLiteral("ctg"), tr("CTG books"));
    setCategory(QStringLiteral("Books"));
    setPaths(Services::configuration()->list(Configuration::bookFilenames));
    // Connected after setPaths, so nothing emitted while the stored list is loaded reaches
    // checkBook.
    connect(this, &PathDialog::pathAdded, this, &BookDialog::checkBook);
}

int BookDialog::exec()
{
    const int result = PathDialog::exec();
    if (result == QDialog::Accepted)
        Services::configuration()->setValue(Configuration::bookFilenames, paths());
    return result;
}

void BookDialog::installRunner()
{
    // currentPath goes in as the preselection and is overwritten only when the dialog is accepted.
    DialogRunners::setCtgBooks([](QWidget *parent, QString &currentPath) {
        BookDialog dialog(parent);
        dialog.setCurrentPath(currentPath);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        currentPath = dialog.currentPath();
        return true;
    });
}

void BookDialog::checkBook(const QString &path)
{
    if (CtgBook::verify(path))
        return;
    removePath(path);
    MessageDialog::warning(tr("This is not correct CTG book"), tr("Error"));
}
