// Which games to export, in which format, with which e-book author, title and diagram size,
// and then the target file. The caller does the export.
#pragma once

#include "dialog.h"

#include <QStringList>

#include <functional>

class ConfigurationMapper;
class GameSet;
class QComboBox;
class QDialogButtonBox;
class QFormLayout;
class QLineEdit;

class ExportDialog : public Dialog
{
    Q_OBJECT

public:
    enum ExportFormat { Pgn = 0, Tqp = 1, Html = 2, Pdf = 3, Epub = 4, Csv = 5 };
    enum ExportScope { CurrentGame = 0, Selection = 1, Filter = 2, WholeDatabase = 3 };

    ExportDialog(const GameSet &set, QWidget *parent = nullptr);

    void addScope(ExportScope scope, int count);
    void setCurrentScope(ExportScope scope);
    ExportFormat format() const;
    ExportScope scope() const;
    QString filename() const { return m_filename; }
    static QString filenameExtension(ExportFormat format);

    int exec() override;

    // The files of the databases open in the application; the shell installs it.
    using OpenDatabases = std::function<QStringList()>;
    static void setOpenDatabases(OpenDatabases lookup);
    // Whether the path names the file of an open database, by whatever spelling or link.
    static bool isOpenDatabase(const QString &path);

public slots:
    void toggleFields();
    void scopeChanged();

private:
    bool selectFilename();
    void setRowVisible(QWidget *field, bool visible);

    QComboBox *m_formatCombo;
    QComboBox *m_scopeCombo;
    QLineEdit *m_authorEdit;
    QLineEdit *m_titleEdit;
    QComboBox *m_diagramCombo;
    QFormLayout *m_form;
    QDialogButtonBox *m_buttonBox;
    ConfigurationMapper *m_mapper;

    QString m_databaseFilename;
    QString m_filename;
    QString m_title;
    QString m_filterDescription;
};
