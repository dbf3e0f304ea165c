// The quick-search line of the game list: completes the word being typed from the open
// database and the search history, offers earlier searches from a menu, and searches on
// Return. It hides itself after a search, on Escape and when it loses the focus.
#pragma once

#include <QComboBox>

class Database;
class QMenu;
class TagCompleter;

class SearchEdit : public QComboBox
{
    Q_OBJECT

public:
    // How much of the text the completion replaces: the last two words (a first name and a
    // surname in either order) or the last word.
    enum Prefix { LastTwoWords = 0, LastWord = 1 };

    SearchEdit(const Database *database, QWidget *parent = nullptr);

    QString lastWord(Prefix kind) const;
    bool hasCompletion() const;
    TagCompleter *tagCompleter() const { return m_completer; }
    QString prefix() const { return m_prefix; }
    // The history menu: one entry per earlier search, then "Clear history".
    QMenu *historyMenu();

public slots:
    void doSearch();
    void insertCompletion();
    void searchForPrefix();
    void showPopup() override;
    void updateHistory(const QString &text);

signals:
    void search(const QString &text);
    void editingCancelled();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    TagCompleter *m_completer;
    QString m_prefix;
    bool m_menuOpen = false;
};
