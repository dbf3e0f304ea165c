// A font as editable text, family then point size ("Default 14" for the application's own
// family), with a button that opens the font dialog.
#pragma once

#include <QFont>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QToolButton;

class FontEdit : public QWidget
{
    Q_OBJECT
public:
    // The font dialog: (parent, current font) → the accepted font, or none when cancelled.
    using Chooser = std::function<std::optional<QFont>(QWidget *, const QFont &)>;
    // Tests answer in place of the dialog; an empty chooser restores the platform dialog.
    static void setChooser(const Chooser &chooser);

    explicit FontEdit(QWidget *parent = nullptr);

    void setCurrentFont(const QFont &font);
    void setCurrentFont(const QString &family, int size);
    QFont currentFont() const { return m_font; }
    QLineEdit *lineEdit() const { return m_edit; }

public slots:
    void updateFont();
    void selectFont();

private:
    QFont m_font;
    QLineEdit *m_edit;
    QToolButton *m_button;
};
