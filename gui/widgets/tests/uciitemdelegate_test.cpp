/*
 * Checks UciItemDelegate against the option lists of two detected engines, stockfish and our own
 * build. Both are detected once per suite and shared through static pointers, while a test fills
 * its own model, with option names in column 0 and current values in column 1, and makes its own
 * delegate. The tests then play the part of a view: they call paint, createEditor, setEditorData
 * and setModelData in a view's order, or click in a shown table. Option names, defaults and limits
 * expected here are those of the engines, so a changed option list can fail a test while the
 * delegate is unchanged.
 */
#include "pathedit.h"
#include "uciitemdelegate.h"
#include "widgetstestsupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace enginewidgetstest;

namespace {

// Records the style option the delegate paints plain cells with.
class ProbeDelegate : public UciItemDelegate
{
public:
    using UciItemDelegate::UciItemDelegate;
    // Mutable, as they are written from a const override. -1 is no font weight, so it marks that
    // nothing was recorded yet.
    mutable int weight = -1;
    mutable QColor text;
    mutable int plainPaints = 0;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base call goes first, because the font and palette are recorded as it leaves them.
        UciItemDelegate::initStyleOption(option, index);
        weight = option->font.weight();
        text = option->palette.color(QPalette::Active, QPalette::Text);
        ++plainPaints;
    }
};

class UciDelegateTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Detection is done once for the suite. The path helpers set up the environment on their
        // first call, and as arguments they run before detectEngine does.
        stockfish = new EngineData;
        stockfish->detectEngine(stockfishPath());
        ours = new EngineData;
        ours->detectEngine(ourEnginePath());
    }
    static void TearDownTestSuite()
    {
        delete stockfish;
        delete ours;
    }
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on two
        // valid engines.
        ASSERT_TRUE(stockfish->isValid());
        ASSERT_TRUE(ours->isValid());
    }

    // A two-column table of the engine's options, as the options dialog fills it.
    static void fill(QStandardItemModel &model, const EngineData &engine)
    {
        // clear() also drops the columns, so the count is set again after it.
        model.clear();
        model.setColumnCount(2);
        for (const QString &name : engine.optionNames())
            model.appendRow({new QStandardItem(name),
                             new QStandardItem(engine.option(name).current().toString())});
    }
    static QModelIndex valueOf(const QStandardItemModel &model, const QString &name)
    {
        // findItems looks in column 0 for an exact match, and the value lies in column 1 of the
        // same row. An unknown name gives an invalid index.
        const QList<QStandardItem *> found = model.findItems(name);
        return found.isEmpty() ? QModelIndex() : model.index(found.first()->row(), 1);
    }
    void paint(ProbeDelegate &delegate, const QModelIndex &index)
    {
        // Paints off screen into an image whose pixels are not read; what counts is what the probe
        // records meanwhile. The painter is declared after the image, so it is destroyed before
        // it.
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 160, 22);
        option.font = QFont();
        QImage image(option.rect.size(), QImage::Format_ARGB32);
        QPainter painter(&image);
        delegate.paint(&painter, option, index);
    }

    static EngineData *stockfish;
    static EngineData *ours;
    QWidget parent;
};

EngineData *UciDelegateTest::stockfish = nullptr;
EngineData *UciDelegateTest::ours = nullptr;

} // namespace

TEST_F(UciDelegateTest, AnEditorPerOptionType)
{
    QStandardItemModel sfModel, ourModel;
    fill(sfModel, *stockfish);
    fill(ourModel, *ours);
    UciItemDelegate sf(*stockfish), own(*ours);
    // A null editor name means that createEditor must return no widget for the option.
    struct Case { bool ours; const char *option; EngineOption::Type type; const char *editor; };
    const Case cases[] = {
        {false, "Clear Hash", EngineOption::Button, "QPushButton"},
        {false, "Ponder", EngineOption::Check, nullptr},
        {false, "MultiPV", EngineOption::Spin, "QSpinBox"},
        {true, "Book Mode", EngineOption::Combo, "QComboBox"},
        {false, "SyzygyPath", EngineOption::String, "QLineEdit"},
        {false, "EvalFile", EngineOption::File, "PathEdit"},
        {false, "Debug Log File", EngineOption::LogFile, "PathEdit"},
    };
    for (const Case &c : cases) {
        QStandardItemModel &model = c.ours ? ourModel : sfModel;
        UciItemDelegate &delegate = c.ours ? own : sf;
        const QModelIndex index = valueOf(model, c.option);
        ASSERT_TRUE(index.isValid()) << c.option;
        EXPECT_EQ(delegate.engineOption(index).type(), c.type) << c.option;
        // The name cell of the same row stands for no option, so the column matters as well as the
        // row.
        EXPECT_FALSE(delegate.engineOption(index.siblingAtColumn(0)).isValid());
        QWidget *editor = delegate.createEditor(&parent, QStyleOptionViewItem(), index);
        if (!c.editor) {
            EXPECT_EQ(editor, nullptr) << c.option;
            continue;
        }
        ASSERT_NE(editor, nullptr) << c.option;
        EXPECT_STREQ(editor->metaObject()->className(), c.editor) << c.option;
        if (auto *path = qobject_cast<PathEdit *>(editor)) {
            // Both path types share one editor class, and the mode tells them apart: File opens,
            // LogFile saves.
            EXPECT_EQ(path->mode(), c.type == EngineOption::File ? PathEdit::OpenFileMode : PathEdit::SaveFileMode);
        }
        delete editor;
    }
}

TEST_F(UciDelegateTest, BoldWhileNotTheDefaultGreyWhenNotEditable)
{
    QStandardItemModel model;
    fill(model, *ours);
    ProbeDelegate delegate(*ours);
    const QModelIndex hash = valueOf(model, "Hash");
    paint(delegate, hash);
    EXPECT_EQ(delegate.weight, QFont::Normal);
    // Hash starts at its default of 256, hence the normal weight above. 512 differs and turns the
    // cell bold; 256 written as text must count as the default again.
    model.setData(hash, "512");
    paint(delegate, hash);
    EXPECT_EQ(delegate.weight, QFont::Bold);
    model.setData(hash, "256");
    paint(delegate, hash);
    EXPECT_EQ(delegate.weight, QFont::Normal) << "the default typed back";

    paint(delegate, valueOf(model, "Book Positions"));
    EXPECT_EQ(delegate.text, QColor(0xa0, 0xa0, 0xa4));
    // Painting Hash again overwrites the recorded grey, which shows that the colour belongs to the
    // cell and does not stick to the delegate.
    paint(delegate, hash);
    EXPECT_NE(delegate.text, QColor(0xa0, 0xa0, 0xa4));

    // An editable combo and a check box are drawn by the style, not as plain text.
    const int plain = delegate.plainPaints;
    paint(delegate, valueOf(model, "Book Mode"));
    paint(delegate, valueOf(model, "Ponder"));
    EXPECT_EQ(delegate.plainPaints, plain);
}

TEST_F(UciDelegateTest, OneClickTogglesACheck)
{
    QStandardItemModel model;
    fill(model, *stockfish);
    QTableView view;
    view.setModel(&model);
    // A view does not own its delegate, so the view is made its parent.
    view.setItemDelegate(new UciItemDelegate(*stockfish, &view));
    view.show();
    const QModelIndex ponder = valueOf(model, "Ponder");
    // visualRect is in viewport coordinates, so the clicks are sent to the viewport and not to the
    // view.
    const QPoint at = view.visualRect(ponder).center();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_TRUE(model.data(ponder).toBool());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_FALSE(model.data(ponder).toBool());
    EXPECT_FALSE(view.findChild<QLineEdit *>()) << "no editor opened";
}

TEST_F(UciDelegateTest, ComboAndSpinEditors)
{
    QStandardItemModel model;
    fill(model, *ours);
    UciItemDelegate delegate(*ours);
    const QModelIndex mode = valueOf(model, "Book Mode");
    model.setData(mode, "tournament"); // not a listed value: letter case counts
    auto *combo = qobject_cast<QComboBox *>(delegate.createEditor(&parent, QStyleOptionViewItem(), mode));
    ASSERT_TRUE(combo);
    delegate.setEditorData(combo, mode);
    // A combo box has index -1 when nothing is chosen: the unknown text neither picks an entry nor
    // adds one to the four.
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(combo->count(), 4);
    QSignalSpy closed(&delegate, &QAbstractItemDelegate::closeEditor);
    // Stands in for the view, which would answer commitData by having the editor's value written
    // to the model. Without it the choice would not reach the model here.
    QObject::connect(&delegate, &QAbstractItemDelegate::commitData, [&](QWidget *editor) {
        delegate.setModelData(editor, &model, mode);
    });
    // Going from -1 to 2 is a change, so one choice both commits and closes the editor.
    combo->setCurrentIndex(2);
    EXPECT_EQ(model.data(mode).toString(), "Dynamic");
    EXPECT_EQ(closed.size(), 1);
    delete combo;

    const QModelIndex lines = valueOf(model, "MultiPV");
    model.setData(lines, "900");
    auto *spin = qobject_cast<QSpinBox *>(delegate.createEditor(&parent, QStyleOptionViewItem(), lines));
    ASSERT_TRUE(spin);
    // Out-of-range typing goes to the nearer limit instead of back to the previous value.
    EXPECT_EQ(spin->correctionMode(), QAbstractSpinBox::CorrectToNearestValue);
    delegate.setEditorData(spin, lines);
    delegate.setModelData(spin, &model, lines);
    // 900 is above the option's maximum, so the trip through the editor brings it down to 127.
    EXPECT_EQ(model.data(lines).toInt(), 127);
    delete spin;
}

TEST_F(UciDelegateTest, ButtonsRunOnceAndOnlyWhileEnabled)
{
    QStandardItemModel model;
    fill(model, *stockfish);
    ProbeDelegate delegate(*stockfish);
    const QModelIndex clear = valueOf(model, "Clear Hash");
    QSignalSpy clicked(&delegate, &UciItemDelegate::buttonClicked);

    delegate.setButtonsEnabled(false);
    EXPECT_EQ(delegate.createEditor(&parent, QStyleOptionViewItem(), clear), nullptr);
    // The count is compared before and after, since a cell drawn as a button does not pass through
    // initStyleOption.
    const int plain = delegate.plainPaints;
    paint(delegate, clear);
    EXPECT_EQ(delegate.plainPaints, plain + 1) << "shown as text";

    delegate.setButtonsEnabled(true);
    paint(delegate, clear);
    EXPECT_EQ(delegate.plainPaints, plain + 1) << "drawn as a button";
    QWidget *button = delegate.createEditor(&parent, QStyleOptionViewItem(), clear);
    ASSERT_TRUE(qobject_cast<QPushButton *>(button));
    // Loading the editor is what runs the button, so the signal is there before any model write.
    // The setModelData below must not send it a second time.
    delegate.setEditorData(button, clear);
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toString(), "Clear Hash");
    delegate.setModelData(button, &model, clear);
    EXPECT_EQ(clicked.size(), 1);
}

TEST_F(UciDelegateTest, EvalFileChosenInTheEngineFolderShowsRelative)
{
    QStandardItemModel model;
    fill(model, *stockfish);
    UciItemDelegate delegate(*stockfish);
    const QModelIndex eval = valueOf(model, "EvalFile");
    const QString folder = stockfish->directory();
    PathEdit::Choosers choosers;
    // Answers in place of a file dialog, so the test does not wait for a user.
    choosers.selectFile = [&](const QString &, const QString &, const QString &, const QString &) {
        return folder + "/net.nnue";
    };
    // The choosers are set on the class, not on one editor. This one refers to a local variable,
    // so it is taken back at the end of the test.
    PathEdit::setChoosers(choosers);
    auto *edit = qobject_cast<PathEdit *>(delegate.createEditor(&parent, QStyleOptionViewItem(), eval));
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->basePath(), folder);
    QSignalSpy closed(&delegate, &QAbstractItemDelegate::closeEditor);
    QObject::connect(&delegate, &QAbstractItemDelegate::commitData, [&](QWidget *editor) {
        delegate.setModelData(editor, &model, eval);
    });
    edit->edit();
    // The chosen path is the base path plus "/net.nnue", so the part left to show is "net.nnue".
    EXPECT_EQ(edit->lineEdit()->text(), "net.nnue");
    EXPECT_EQ(closed.size(), 1);
    EXPECT_FALSE(model.data(eval).toString().isEmpty());
    PathEdit::setChoosers({});
    delete edit;
}
