// A value shown read-only with an edit button; editing is confirmed or cancelled with two
// more buttons (or Return and Escape).
#pragma once

#include <QKeySequence>
#include <QWidget>

class QLineEdit;
class QToolButton;

class LineEditWidget : public QWidget
{
    Q_OBJECT

public:
    explicit LineEditWidget(QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_lineEdit; }
    QToolButton *editButton() const { return m_editButton; }
    QToolButton *confirmButton() const { return m_confirmButton; }
    QToolButton *cancelButton() const { return m_cancelButton; }

    // While editing, the value before editing began.
    QString text() const;
    void setText(const QString &text);
    bool isEditing() const;
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    void setShortcut(const QKeySequence &keys);

public slots:
    void setEditing(bool editing);
    void startEditing();
    void confirmEditing();
    void cancelEditing();

signals:
    void textEdited(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateConfirm();

    QLineEdit *m_lineEdit;
    QToolButton *m_editButton;
    QToolButton *m_confirmButton;
    QToolButton *m_cancelButton;
    bool m_readOnly = false;
    QString m_savedText;
};
