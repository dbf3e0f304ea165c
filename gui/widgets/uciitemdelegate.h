// Edits and paints the value column of an engine's option table (option name in column 0,
// value as text in column 1): an editor per UCI option type, check boxes, buttons and combo
// boxes painted in place, values other than the engine's default in bold.
#pragma once

#include <enginedata.h>

#include <QStyledItemDelegate>

class QComboBox;
class QLineEdit;
class QSpinBox;
class PathEdit;

class UciItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum FileMode { OpenFile = 0, SaveFile = 1 };

    // The record must outlive the delegate.
    UciItemDelegate(const EngineData &engine, QObject *parent = nullptr);

    void setButtonsEnabled(bool enabled) { m_buttonsEnabled = enabled; }
    bool buttonsEnabled() const { return m_buttonsEnabled; }
    EngineOption engineOption(const QModelIndex &index) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

signals:
    void buttonClicked(const QString &optionName) const;

private:
    QSpinBox *createSpinBox(QWidget *parent, const EngineOption &option, const QVariant &value) const;
    QComboBox *createComboBox(QWidget *parent, const EngineOption &option, const QString &text) const;
    QLineEdit *createLineEdit(QWidget *parent, const QString &text) const;
    PathEdit *createPathEdit(QWidget *parent, const QString &text, FileMode mode) const;

    const EngineData &m_engine;
    bool m_buttonsEnabled = true;
};
