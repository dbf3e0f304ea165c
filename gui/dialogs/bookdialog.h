// The list of CTG opening books offered beside the program's own books: the path list set up
// for CTG files, checking every added book, stored in the settings when accepted.
#pragma once

#include "pathdialog.h"

class BookDialog : public PathDialog
{
    Q_OBJECT

public:
    explicit BookDialog(QWidget *parent = nullptr);

    // Runs the dialog; an accepted list is stored.
    int exec() override;

    // Makes the book widgets open this dialog.
    static void installRunner();

private slots:
    void checkBook(const QString &path);
};
