// The game list panel of a database tab: the tab's game list with a hidden quick-search box
// above it, title-bar buttons for the filter (reset, reverse, statistics), database management
// and deletion marks, a toggle that maximizes the list over the board, and a checklist that
// hides and shows columns. The tab sets its filters through it and hears of their changes.
#pragma once

#include "abstractexplorer.h"

#include <QSet>

class FilterDialog;
class FilterModel;
class GameList;
class QShortcut;
class SearchEdit;

class GameListExplorer : public AbstractExplorer
{
    Q_OBJECT

public:
    // Glyphs of the title bar.
    static constexpr FontAwesomeIcon IconManage = IconCog;
    static constexpr FontAwesomeIcon IconDelete = IconTrash;
    static constexpr FontAwesomeIcon IconStatistics = IconInfo;
    static constexpr FontAwesomeIcon IconReverse = IconExchange;
    static constexpr FontAwesomeIcon IconReset = IconRefresh;
    static constexpr FontAwesomeIcon IconQuickSearch = IconSearch;
    static constexpr FontAwesomeIcon IconRestore = IconCompress;
    static constexpr FontAwesomeIcon IconMaximize = IconExpand;
    static constexpr FontAwesomeIcon IconColumns = IconBars;

    explicit GameListExplorer(ZerezTab *tab);
    ~GameListExplorer() override;

    QSize sizeHint() const override;
    ActionKey action() const override { return ActionKey::ToggleGameList; }

    void setFilter(const GameSet &filter);
    // Keeps the set's own order when asked, else sorts it by the list's order.
    void setStableFilter(const GameSet &filter, bool keepOrder);
    GameSet filter() const;
    GameSet selectedGames() const;
    int selectedCount() const;
    int selectionCheckState() const;
    GameSet sortedDatabase() const;
    // The game that became current: 0 when it is not in the filter.
    int selectGame(int game);
    void toggleSearch();
    bool handleAction(const Action &action);
    bool isMaximized() const { return m_maximized; }
    void resetSortOrder();
    bool isDefaultSortOrder() const;
    void setFilterModel(FilterModel *model);
    FilterDialog *filterDialog();
    void showFilterStatistics();
    void editCommonTags();

    QString filterTitle() const;
    GameList *gameList() const { return m_list; }
    SearchEdit *searchEdit() const { return m_search; }
    QSet<int> hiddenColumns() const { return m_hiddenColumns; }

public slots:
    void titlebarButtonClicked(FontAwesomeIcon icon) override;
    void titlebarMenuToggled(FontAwesomeIcon icon, int index, bool checked) override;
    void restoreConfiguration(const TextConfiguration &configuration) override;
    void saveConfiguration(TextConfiguration &configuration) const override;

signals:
    void filterChanged();
    void search(const QString &text);
    void maximized(bool on);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateTitle();
    void setMaximized(bool on);

    GameList *m_list;
    SearchEdit *m_search;
    QShortcut *m_escape;
    bool m_maximized = false;
    FilterDialog *m_filterDialog = nullptr;
    QSet<int> m_hiddenColumns;
};
