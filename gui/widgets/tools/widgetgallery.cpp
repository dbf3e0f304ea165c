// Shows every widget of dialogs and panels over fixture data, once in the light and once in the
// dark palette, and writes one PNG per palette into the folder given as the argument. Run under
// Xvfb: build/bin/widget-gallery OUTDIR. The engine rows come from Debian's stockfish and our
// engine beside this program, probed in a temporary home.
#include "addremovebutton.h"
#include "bookcombobox.h"
#include "chartview.h"
#include "clocklabel.h"
#include "colorlist.h"
#include "combolineedit.h"
#include "databasestablemodel.h"
#include "enginecombobox.h"
#include "enginelistwidget.h"
#include "evaluationwidget.h"
#include "fontedit.h"
#include "menuitemdelegate.h"
#include "optionwidget.h"
#include "plaintextedit.h"
#include "propertydialog.h"
#include "propertytableview.h"
#include "resultitemdelegate.h"
#include "selectionlistview.h"
#include "uciitemdelegate.h"

#include <configuration.h>
#include <enginelist.h>
#include <palette.h>
#include <paths.h>
#include <recentfiles.h>
#include <services.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDate>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QSettings>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QStyleFactory>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Setting a colour without naming a group applies it to the active, inactive and disabled states
// alike, so disabled text looks the same as enabled text here.
QPalette darkPalette()
{
    QPalette palette;
    const QColor window(0x2b, 0x2b, 0x2b), base(0x1e, 0x1e, 0x1e), text(0xe0, 0xe0, 0xe0);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    // As a dark desktop theme sets it: the light default would vanish on the dark base.
    palette.setColor(QPalette::PlaceholderText, QColor(0xe0, 0xe0, 0xe0, 0x80));
    palette.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, QColor(0x2f, 0x65, 0xca));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x6c, 0xa8, 0xff));
    return palette;
}

// The layout makes the content a child of the group box. The box has no parent until the caller
// puts it into a layout of its own.
QGroupBox *box(const QString &title, QWidget *content)
{
    auto *group = new QGroupBox(title);
    auto *layout = new QVBoxLayout(group);
    layout->addWidget(content);
    return group;
}

// Lists the visible options of an engine, names on the left and current values on the right, with
// the delegate on the value column only. The parent owns the model; the table moves to the group
// box once it is wrapped.
QTableView *optionTable(const EngineData &engine, QWidget *parent)
{
    auto *model = new QStandardItemModel(0, 2, parent);
    for (const QString &name : engine.optionNames()) {
        const EngineOption option = engine.option(name);
        if (!option.isVisible())
            continue;
        auto *value = new QStandardItem(option.current().toString());
        // The item's own flag decides whether the view opens an editor at all, before the delegate
        // is asked for one.
        value->setEditable(option.isEditable());
        model->appendRow({new QStandardItem(name), value});
    }
    // One value other than the default, to show it in bold.
    if (QStandardItem *hash = model->findItems(QStringLiteral("Hash")).value(0))
        model->item(hash->row(), 1)->setText(QStringLiteral("512"));
    auto *table = new QTableView(parent);
    table->setModel(model);
    table->setItemDelegateForColumn(1, new UciItemDelegate(engine, table));
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // The row height follows the font, so the application font must be set before the table is
    // built. The 8 extra pixels leave room around the text.
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 8);
    table->setMinimumHeight(260);
    return table;
}

// Builds a fresh window of three columns, with each sample in its own titled box. The layouts make
// the widgets descendants of the window, so deleting the window, which is the caller's job, frees
// them. The files object is only borrowed and must outlive the window.
QWidget *gallery(const EngineData &stockfish, const EngineData &ours, RecentFiles *files, const QString &bookFile)
{
    auto *window = new QWidget;
    auto *grid = new QGridLayout(window);

    auto *engines = new EngineListWidget;
    // The engine list must already have been saved to the settings; main does so before it calls
    // this function.
    engines->restoreSettings();
    engines->setFixedHeight(110);
    grid->addWidget(box(QStringLiteral("Engine list"), engines), 0, 0);
    // Each option table spans two rows of the grid, so the left column fills rows 0 to 4 with
    // three boxes.
    grid->addWidget(box(QStringLiteral("Options of ") + stockfish.label(), optionTable(stockfish, window)), 1, 0, 2, 1);
    grid->addWidget(box(QStringLiteral("Options of ") + ours.label(), optionTable(ours, window)), 3, 0, 2, 1);

    auto *choosers = new QWidget;
    auto *chooserLayout = new QVBoxLayout(choosers);
    auto *engineChooser = new EngineComboBox;
    engineChooser->setEngine(ours.label(), EngineData());
    chooserLayout->addWidget(engineChooser);
    chooserLayout->addWidget(new BookComboBox);
    auto *option = new OptionWidget;
    option->addSpinBox(QStringLiteral("Time per move"), 1, 600, QStringLiteral(" s"));
    option->addCombo(QStringLiteral("Level"), {QStringLiteral("Beginner"), QStringLiteral("Club")});
    chooserLayout->addWidget(option);
    auto *font = new FontEdit;
    font->setCurrentFont(QString(), 14);
    chooserLayout->addWidget(font);
    chooserLayout->addWidget(new AddRemoveButton);
    auto *find = new ComboLineEdit;
    find->setPlaceholderText(QStringLiteral("Find"));
    chooserLayout->addWidget(find);
    grid->addWidget(box(QStringLiteral("Choosers and small editors"), choosers), 0, 1, 2, 1);

    auto *clock = new ClockLabel;
    clock->setText(QStringLiteral("1:29:58"));
    clock->setMinimumHeight(60);
    auto *comment = new PlainTextEdit;
    comment->setPlainText(QStringLiteral("A comment;\nControl+Return starts a new line."));
    comment->setFixedHeight(60);
    auto *clocks = new QWidget;
    auto *clockLayout = new QVBoxLayout(clocks);
    clockLayout->addWidget(clock);
    clockLayout->addWidget(comment);
    grid->addWidget(box(QStringLiteral("Clock and comment"), clocks), 2, 1);

    auto *results = new QStandardItemModel(0, 2, window);
    // The rows cover different shapes of data: large counts, a single nonzero number, zeros
    // between small counts, and a row where only the first number is set.
    const QList<std::pair<QString, QString>> tallies = {
        {QStringLiteral("1.e4"), QStringLiteral("0 412 380 301")},
        {QStringLiteral("1.d4"), QStringLiteral("0 0 2 0")},
        {QStringLiteral("1.c4"), QStringLiteral("0 1 0 2")},
        {QStringLiteral("1.Nf3"), QStringLiteral("3 0 0 0")}};
    for (const auto &tally : tallies)
        results->appendRow({new QStandardItem(tally.first), new QStandardItem(tally.second)});
    auto *resultTable = new QTableView;
    resultTable->setModel(results);
    resultTable->setItemDelegateForColumn(1, new ResultItemDelegate(resultTable));
    resultTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    resultTable->verticalHeader()->hide();
    resultTable->setFixedHeight(140);
    grid->addWidget(box(QStringLiteral("Result bars"), resultTable), 3, 1);

    // The values mix text, a large number, a zero, a date and file links, so that each kind of
    // cell can be seen.
    auto *properties = new PropertyTableView;
    properties->addProperty(QStringLiteral("Name"), QStringLiteral("Main book"));
    properties->addProperty(QStringLiteral("Games"), 1234567);
    properties->addProperty(QStringLiteral("Errors"), 0);
    properties->addProperty(QStringLiteral("Date"), QDate(2024, 3, 5));
    properties->addProperty(QStringLiteral("File"), QStringLiteral("file://") + bookFile);
    properties->addProperty(QStringLiteral("Program"), QStringLiteral("file://") + QApplication::applicationFilePath());
    properties->setFixedHeight(140);
    grid->addWidget(box(QStringLiteral("Property table"), properties), 4, 1);

    auto *databases = new QTableView;
    auto *databaseModel = new DatabasesTableModel(files, databases);
    // Marks the second listed file as open, so open and closed rows appear together. With fewer
    // than two files, value() yields a default entry instead of reading past the end.
    databaseModel->setOpenFiles({files->files().value(1).path()});
    databases->setModel(databaseModel);
    auto *menuDelegate = new MenuItemDelegate(databases);
    menuDelegate->menu()->addAction(QStringLiteral("Open"));
    databases->setItemDelegateForColumn(0, menuDelegate);
    databases->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    databases->setFixedHeight(120);
    grid->addWidget(box(QStringLiteral("Known databases"), databases), 0, 2);

    auto *selection = new SelectionListView;
    selection->setStringList({QStringLiteral("Carlsen, Magnus"), QStringLiteral("Carlsen, M.")});
    auto *colors = new ColorList;
    colors->addItem(QStringLiteral("Light squares"), Configuration::boardLightColor);
    colors->addItem(QStringLiteral("Dark squares"), Configuration::boardDarkColor);
    colors->addItem(QStringLiteral("Highlighted squares"), Configuration::boardHighlightColor);
    colors->addItem(QStringLiteral("Frame"), Configuration::boardFrameColor);
    colors->adjustHeight();
    auto *lists = new QWidget;
    auto *listLayout = new QVBoxLayout(lists);
    listLayout->addWidget(selection);
    listLayout->addWidget(colors);
    grid->addWidget(box(QStringLiteral("Selection and colour lists"), lists), 1, 2, 2, 1);

    auto *chart = new ChartView;
    chart->setMinimumSize(420, 160);
    chart->clear();
    // The ratings computed below stay between 2255 and 2559, so the curve fits this range with
    // space above and below.
    chart->setYRange(2200, 2700, 100);
    const QDate start(2016, 1, 10);
    // Sixty points 61 days apart cover almost ten years, the last lying 59 * 61 = 3599 days after
    // the first.
    for (int i = 0; i < 60; ++i) {
        const QDate date = start.addDays(i * 61);
        // A sine wave on a slow rise: i = 0 gives 2350, and i = 59 gives 2350 + 48 + 118 = 2516.
        // The sine term is cut to a whole number before the rise is added.
        const int rating = 2350 + int(180 * std::sin(i / 9.0)) + i * 2;
        // The Julian day serves as x, so one unit is one day and the distance between points
        // matches the time between them.
        chart->addPoint(int(date.toJulianDay()), rating, date.toString(QStringLiteral("yyyy")),
                        QStringLiteral("%1: %2").arg(date.toString(QStringLiteral("yyyy-MM-dd"))).arg(rating));
    }
    // The gradient runs from y = 0 to 160, the chart's minimum height, and fades from a denser to
    // a fainter blue.
    QLinearGradient gradient(0, 0, 0, 160);
    gradient.setColorAt(0, QColor(0x60, 0x90, 0xd0, 160));
    gradient.setColorAt(1, QColor(0x60, 0x90, 0xd0, 30));
    chart->setBrush(gradient);
    grid->addWidget(box(QStringLiteral("Rating history"), chart), 3, 2);

    auto *evaluation = new EvaluationWidget;
    evaluation->setMinimumSize(420, 170);
    evaluation->resize(420, 170);
    EvaluationList list;
    // There are 121 entries, one for the starting position and one after each of the 120 plies.
    // Ids start at 1, so ply 0 has id 1.
    for (int ply = 0; ply <= 120; ++ply) {
        Evaluation e;
        e.setId(static_cast<unsigned short>(ply + 1));
        // A wave around 25 that gains 20 per ply after ply 90, to show a game being decided. Ply 0
        // gives 25; ply 120 gives 25 - 139.5 + 600, cut to 485.
        e.setEvaluation(int(25 + 140 * std::sin(ply / 11.0) + (ply > 90 ? (ply - 90) * 20 : 0)));
        // Two plies share a move number and the value is shown in hundredths: ply 120 with 485
        // reads "61: 4.85".
        e.setLabel(QStringLiteral("%1: %2").arg(ply / 2 + 1).arg(e.evaluation() / 100.0));
        list << e;
    }
    evaluation->setEvaluations(list, 0);
    evaluation->setCurrent(41);
    grid->addWidget(box(QStringLiteral("Evaluation of a 60-move game"), evaluation), 4, 2);

    window->resize(1500, 980);
    return window;
}

} // namespace

// Redirects the home, settings and data folders to a temporary place, probes the engines, saves
// the fixture data and then draws everything once per palette. The redirections come first because
// later steps read these locations. The exit code is 0 when all pictures were saved, 1 when one
// failed and 2 for wrong arguments.
int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows the small widgets and writes a PNG of them."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("The folder for the PNG files, made when missing."));
    parser.process(application);
    // showHelp() ends the program, so exactly one argument is present from here on.
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);
    const QString folder = parser.positionalArguments().constFirst();
    // The engines the gallery starts inherit this home.
    QTemporaryDir root;
    // The home lies inside the temporary folder and is removed with it when main returns.
    const QString home = root.path() + QStringLiteral("/home");
    QDir().mkpath(home + QStringLiteral("/Documents/TORVEX Zerez"));
    qputenv("TORVEX_TEST_HOME", QFile::encodeName(home));
    // Taken from the way the program was called, so it should be started with its path; a bare
    // name would be resolved against the current folder.
    const QString binDir = QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath();
    // The loader reads this variable when a program starts, so it affects the engines launched
    // later and not this process. Without the library beside the program, the variable is left
    // alone.
    if (QFile::exists(binDir + QStringLiteral("/libtorvex-testhome.so")))
        qputenv("LD_PRELOAD", QFile::encodeName(binDir + QStringLiteral("/libtorvex-testhome.so")));

    // Fusion draws with the application palette on each platform, which the switch between light
    // and dark relies on.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setOrganizationName(QStringLiteral("QuillonProGallery"));
    QApplication::setApplicationName(QStringLiteral("QuillonPro"));
    // setPath() does not affect QSettings objects that already exist, so both formats are
    // redirected before the configuration is created.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, root.path() + QStringLiteral("/settings"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, root.path() + QStringLiteral("/settings"));
    Paths::overrideDefaultRoots(root.path() + QStringLiteral("/documents"), root.path() + QStringLiteral("/cache"),
                                root.path() + QStringLiteral("/config"));
    Services::add(new Configuration);
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels, unlike one in points, does not depend on the screen's resolution, which
    // keeps the pictures comparable between displays.
    font.setPixelSize(12);
    QApplication::setFont(font);
    QDir().mkpath(folder);

    EngineData stockfish, ours;
    stockfish.detectEngine(QStringLiteral("/usr/games/stockfish"));
    ours.detectEngine(binDir + QStringLiteral("/DeepTorvex15.4-engine"));
    EngineList engines;
    // An engine that could not be probed is left out of the list, and the gallery is still drawn
    // with the others.
    for (const EngineData &engine : {stockfish, ours})
        if (engine.isValid())
            engines << engine;
    // The same engine under a second, longer label gives the list one more row.
    EngineData copy = stockfish;
    copy.setLabel(QStringLiteral("Stockfish, deep analysis"));
    if (copy.isValid())
        engines << copy;
    // The engine list widget restores its rows from the settings, so this has to happen before the
    // first gallery() call.
    engines.save(EngineList::settingsGroup);

    const QString bookFile = root.path() + QStringLiteral("/Books/Main book.ctg");
    QDir().mkpath(root.path() + QStringLiteral("/Books"));
    QFile book(bookFile);
    // The gallery uses only the path of this file, so its content does not matter.
    if (book.open(QIODevice::WriteOnly))
        book.write("book");
    book.close();

    // Declared outside the loop because the table model of each window receives its address. The
    // listed files are not created; only their names and game counts are recorded.
    RecentFiles files;
    files.addFilename(root.path() + QStringLiteral("/Databases/Openings.tqp"), 1234567);
    files.addFilename(root.path() + QStringLiteral("/Games/Club 2024.pgn"), 812);
    files.addFilename(root.path() + QStringLiteral("/Games/Blitz.tqp"), 40211);

    int failures = 0;
    for (const bool dark : {false, true}) {
        // The light pass sets the style's own palette explicitly, so the pictures do not depend on
        // the desktop's colours.
        QApplication::setPalette(dark ? darkPalette() : QApplication::style()->standardPalette());
        // Runs after the palette is set and before any widget is built, so both passes start with
        // colours prepared for their own palette.
        Palette::initializeColors();
        QWidget *window = gallery(stockfish, ours, &files, bookFile);
        window->show();
        // Showing, layout and painting post further events, so several rounds are run to let the
        // window settle before it is grabbed.
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        const QString path = QDir(folder).filePath(dark ? QStringLiteral("widgets-dark.png") : QStringLiteral("widgets-light.png"));
        // A picture that cannot be saved is counted and the run goes on, so one failure does not
        // cost the remaining pictures.
        if (window->grab().save(path))
            QTextStream(stdout) << path << '\n';
        else
            ++failures;
        // The window goes before the next palette is set, so the second pass builds its widgets
        // anew instead of recolouring old ones.
        delete window;

        // The dialog is a window of its own and gets a separate picture, so each pass writes two
        // files and a full run four.
        auto *dialog = new PropertyDialog;
        dialog->addProperties({{QStringLiteral("Name"), QStringLiteral("Main book")},
                               {QStringLiteral("Type"), QStringLiteral("CTG book")},
                               {QStringLiteral("Games"), 1234567},
                               {QStringLiteral("Positions"), 98765432},
                               {QStringLiteral("Last modified"), QDate(2024, 3, 5)},
                               {QStringLiteral("File"), QStringLiteral("file://") + bookFile}});
        dialog->show();
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        const QString dialogPath = QDir(folder).filePath(dark ? QStringLiteral("property-dialog-dark.png")
                                                              : QStringLiteral("property-dialog-light.png"));
        if (dialog->grab().save(dialogPath))
            QTextStream(stdout) << dialogPath << '\n';
        else
            ++failures;
        dialog->reject();
    }
    return failures == 0 ? 0 : 1;
}
