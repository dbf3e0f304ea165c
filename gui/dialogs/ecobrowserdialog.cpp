/*
 * Lets the user find an opening by name and see its position on a board. ecoModel reads the
 * openings once into a model that holds the name as text and the code and final position under
 * their own roles; a proxy sorts and filters it for the list. Each change of the list's current
 * row runs updateBoard, and eco() reads the code from that same row, so the current row is the
 * dialog's only result.
 */
#include "ecobrowserdialog.h"

#include <boardview.h>
#include <configurationmapper.h>

#include <QDialogButtonBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTextStream>
#include <QVBoxLayout>

namespace {

constexpr const char *resourcePath = ":data/eco/ecobrowser.txt";

} // namespace

EcoBrowserDialog::EcoBrowserDialog(QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("EcoBrowserDialog"));
    resize(838, 452);
    setWindowTitle(tr("Select opening"));

    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout_3"));
    auto *columns = new QHBoxLayout;
    columns->setObjectName(QStringLiteral("horizontalLayout_2"));
    layout->addLayout(columns);

    auto *left = new QVBoxLayout;
    left->setObjectName(QStringLiteral("verticalLayout"));
    auto *filterRow = new QHBoxLayout;
    filterRow->setObjectName(QStringLiteral("horizontalLayout"));
    auto *filterLabel = new QLabel(tr("Find:"), this);
    filterLabel->setObjectName(QStringLiteral("filterLabel"));
    m_filterEdit = new QLineEdit(this);
    m_filterEdit->setObjectName(QStringLiteral("filterEdit"));
    filterLabel->setBuddy(m_filterEdit);
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(m_filterEdit);
    left->addLayout(filterRow);
    m_openingList = new QListView(this);
    m_openingList->setObjectName(QStringLiteral("openingList"));
    m_openingList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    left->addWidget(m_openingList);
    // The board is square: room beyond its height goes to the names.
    columns->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    right->setObjectName(QStringLiteral("verticalLayout_2"));
    m_boardView = new BoardView(this);
    m_boardView->setObjectName(QStringLiteral("boardView"));
    m_boardView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_boardView->configure();
    m_boardView->setBoard(Board::p_standardBoard);
    right->addWidget(m_boardView, 1);
    m_rangeLabel = new QLabel(this);
    m_rangeLabel->setObjectName(QStringLiteral("rangeLabel"));
    m_rangeLabel->setAlignment(Qt::AlignCenter);
    right->addWidget(m_rangeLabel);
    columns->addLayout(right, 1);

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttonBox);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &EcoBrowserDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &EcoBrowserDialog::reject);

    m_model = ecoModel(this);
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    // Filtering and sorting use the display text of column 0, which is the name. Codes sit under
    // EcoRole, so typing a code finds only names that contain it.
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_proxy->sort(0, Qt::AscendingOrder);
    // Has to come before the currentChanged connection below, because setModel gives the view a
    // new selection model.
    m_openingList->setModel(m_proxy);

    connect(m_filterEdit, &QLineEdit::textChanged, this, &EcoBrowserDialog::setFilter);
    connect(m_proxy, &QAbstractItemModel::rowsRemoved, this, &EcoBrowserDialog::selectFirstLine);
    connect(m_openingList->selectionModel(), &QItemSelectionModel::currentChanged, this, &EcoBrowserDialog::updateBoard);
    connect(m_openingList, &QAbstractItemView::doubleClicked, this, &EcoBrowserDialog::accept);

    new ConfigurationMapper(this);
}

// Searches the rows that pass the current filter, in name order, and takes the first with this
// code. When none matches, the selection stays as it was.
void EcoBrowserDialog::setEco(const QString &eco)
{
    for (int row = 0; row < m_proxy->rowCount(); ++row) {
        const QModelIndex index = m_proxy->index(row, 0);
        if (index.data(EcoRole).toString() == eco) {
            m_openingList->setCurrentIndex(index);
            return;
        }
    }
}

QString EcoBrowserDialog::eco() const
{
    const QModelIndex index = m_openingList->currentIndex();
    return index.isValid() ? index.data(EcoRole).toString() : QString();
}

QStandardItemModel *EcoBrowserDialog::ecoModel(QObject *parent)
{
    return ecoModel(QString::fromLatin1(resourcePath), parent);
}

// Reads records of two lines: a code and a name, then the moves. A file that cannot be opened
// gives an empty model, not null.
QStandardItemModel *EcoBrowserDialog::ecoModel(const QString &path, QObject *parent)
{
    auto *model = new QStandardItemModel(parent);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return model;
    QTextStream stream(&file);
    stream.setEncoding(QStringConverter::Utf8);
    while (!stream.atEnd()) {
        const QString head = stream.readLine();
        // Blank lines are skipped only between records; the line after a head is taken as its
        // moves even when it is empty.
        if (head.isEmpty())
            continue;
        // Split at the first blank: "B20 Sicilian Defence" gives the code "B20" and the name
        // "Sicilian Defence". A line without a blank is all code, with an empty name.
        const qsizetype blank = head.indexOf(QLatin1Char(' '));
        const QString code = blank < 0 ? head : head.left(blank);
        const QString name = blank < 0 ? QString() : head.mid(blank + 1);
        const QString moves = stream.readLine();
        auto *item = new QStandardItem(name);
        item->setData(code, EcoRole);
        // The moves are played through here, once per opening, so that changing the row only has
        // to read a FEN.
        item->setData(movesToFen(moves), FenRole);
        model->appendRow(item);
    }
    return model;
}

// Plays the moves from the standard position, parsing each one on the board left by those before
// it. A piece that gives no legal move is passed over and the board stays as it is for the next
// one.
QString EcoBrowserDialog::movesToFen(const QString &moves)
{
    Board board = Board::p_standardBoard;
    const QStringList pieces = moves.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString piece : pieces) {
        // Cuts off the move number: "1.e4" becomes "e4", while a "1." standing alone becomes empty
        // and is skipped.
        const qsizetype dot = piece.indexOf(QLatin1Char('.'));
        if (dot >= 0)
            piece = piece.mid(dot + 1);
        if (piece.isEmpty())
            continue;
        const Move move = board.parseMove(piece);
        if (move.isLegal() && !move.isNullMove())
            board.doMove(move);
    }
    return board.toFen();
}

void EcoBrowserDialog::setFilter(const QString &text)
{
    // Kept as an index of the source model, because setting the filter changes the proxy's rows
    // and this one must still name the same opening afterwards.
    const QModelIndex current = m_proxy->mapToSource(m_openingList->currentIndex());
    m_proxy->setFilterFixedString(text);
    // The view moves a hidden current row to a neighbour; the first remaining row is wanted.
    if (current.isValid() && !m_proxy->mapFromSource(current).isValid())
        m_openingList->setCurrentIndex(m_proxy->index(0, 0));
}

// Steps in when the filter has removed rows and the view has no current row; a row that is still
// valid is kept.
void EcoBrowserDialog::selectFirstLine()
{
    if (m_openingList->currentIndex().isValid() || m_proxy->rowCount() == 0)
        return;
    m_openingList->setCurrentIndex(m_proxy->index(0, 0));
}

// Takes the row from the view, not from the signal's arguments. Without a current row the board
// goes back to the standard position and the label is emptied, for example when the filter matches
// nothing.
void EcoBrowserDialog::updateBoard()
{
    const QModelIndex index = m_openingList->currentIndex();
    Board board = Board::p_standardBoard;
    if (index.isValid())
        board.fromFen(index.data(FenRole).toString());
    m_boardView->setBoard(board);
    m_rangeLabel->setText(index.isValid() ? index.data(EcoRole).toString() : QString());
}
