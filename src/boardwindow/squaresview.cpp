/*
 * Lays out the board's squares and coordinates for either side, and names each square for a screen
 * reader. A square keeps its index; flipping the board only moves it to place 63 - index.
 * setFlipped() and setCoordinatesShown() go through setOption() to place(), which positions,
 * labels and describes everything again. buildCoordinates() must run before the first place(),
 * which uses its labels.
 */
#include "squaresview.h"

#include "gamefiles/chessgame.h"
#include "squarelabel.h"
#include "widgets/twips.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QLabel>
#include <QMenu>

namespace {

// In twips, rows from the bottom up and columns from the left. Row 6 has lefts of its own, up to
// 20 twips from the others.
constexpr int rowTops[8] = {8280, 7275, 6285, 5280, 4275, 3285, 2280, 1275};
constexpr int columnLefts[8] = {3675, 4680, 5685, 6675, 7680, 8685, 9675, 10680};
constexpr int row6Lefts[8] = {3675, 4675, 5675, 6675, 7665, 8665, 9665, 10665};

// A square is a button to a screen reader, whether it shows a picture or is blank: Space presses
// it, and its name says the square and what stands on it.
QAccessibleInterface *squareAccessible(const QString &className, QObject *object)
{
    // Null for other classes lets Qt go on to its other factories; the widget check makes the cast
    // valid.
    if (className == QLatin1String("SquareLabel") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Button);
    return nullptr;
}

} // namespace

SquaresView::SquaresView(QWidget *form, AppContext::ViewOptions &options, const Board &board, SquareAt square)
    : QObject(form), m_form(form), m_options(options), m_board(board), m_square(std::move(square))
{
}

void SquaresView::installAccessibility()
{
    // Its interface is made once and kept.
    static const bool installed = [] {
        // The factory serves the whole program, so a second board window must not add it again.
        QAccessible::installFactory(squareAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

void SquaresView::addEntries(QMenu *view)
{
    m_coordinatesAction = view->addAction(QStringLiteral("Show Coordinates"));
    m_coordinatesAction->setObjectName(QStringLiteral("mnuCoordinates"));
    m_coordinatesAction->setCheckable(true);
    m_coordinatesAction->setChecked(coordinatesShown());
    m_flipAction = view->addAction(QStringLiteral("Flip Board (White at the Bottom)"));
    m_flipAction->setObjectName(QStringLiteral("mnuFlip"));
    m_flipAction->setCheckable(true);
    m_flipAction->setChecked(flipped());
    // triggered does not come from setChecked(), so setOption() can set the check mark without
    // being called again.
    connect(m_coordinatesAction, &QAction::triggered, this, &SquaresView::setCoordinatesShown);
    connect(m_flipAction, &QAction::triggered, this, &SquaresView::setFlipped);
}

void SquaresView::buildCoordinates()
{
    // Small and grey, so that they do not compete with the pieces.
    QFont font = plainFont();
    font.setPointSizeF(8);
    // The labels stay without text until place() fills them: the first eight with files, the next
    // eight with ranks.
    for (std::size_t i = 0; i < m_coordinates.size(); ++i) {
        auto *label = new QLabel(m_form);
        label->setObjectName(QStringLiteral("coordinate%1").arg(i));
        label->setTextFormat(Qt::PlainText);
        label->setFont(font);
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("color: #707070"));
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_coordinates[i] = label;
    }
}

void SquaresView::setOption(bool &option, QAction *action, bool value)
{
    option = value; // for the board window opened next in this run too
    if (action)
        action->setChecked(value);
    place();
}

void SquaresView::setFlipped(bool flipped)
{
    setOption(m_options.flipped, m_flipAction, flipped);
}

void SquaresView::setCoordinatesShown(bool shown)
{
    setOption(m_options.coordinates, m_coordinatesAction, shown);
}

void SquaresView::place()
{
    for (int i = 0; i < Board::SquareCount; ++i) {
        // Square 10 stands in row 1, column 2. Flipped, it goes to place 53, which is row 6,
        // column 5, with its left edge at 8665 from row6Lefts.
        const int place = flipped() ? 63 - i : i;
        const int row = place / 8, column = place % 8;
        placeTwips(m_square(i), row == 6 ? row6Lefts[column] : columnLefts[column], rowTops[row], 1000, 1000);
    }
    // Under the bottom row, the file of each column; left of the first column, the rank of each row.
    for (int column = 0; column < 8; ++column) {
        const int shown = flipped() ? 63 - column : column; // the square shown in the bottom row
        QLabel *file = m_coordinates[static_cast<std::size_t>(column)];
        file->setText(ChessGame::squareName(shown).left(1));
        placeTwips(file, columnLefts[column], rowTops[0] + 1000, 1000, 240);
    }
    for (int row = 0; row < 8; ++row) {
        // One square is enough, as the rank is the same along the row: flipped, row 2 takes it
        // from square 63 - 16 = 47.
        const int shown = flipped() ? 63 - row * 8 : row * 8;
        QLabel *rank = m_coordinates[static_cast<std::size_t>(8 + row)];
        rank->setText(ChessGame::squareName(shown).mid(1));
        placeTwips(rank, columnLefts[0] - 240, rowTops[row], 240, 1000);
    }
    for (QLabel *label : m_coordinates)
        label->setVisible(coordinatesShown());
    for (int i = 0; i < Board::SquareCount; ++i)
        describe(i);
}

void SquaresView::describe(int index)
{
    const Square &model = m_board[index];
    const chess::Piece piece = ChessGame::pieceOf(model);
    const QString content =
        piece.empty() ? QStringLiteral("empty") : ChessGame::sideName(model.side) + u' ' + model.pieceName;
    // Goes by index, not by place, so a square keeps its name when the board is flipped; a blank
    // one reads like "e4, empty".
    m_square(index)->setAccessibleName(ChessGame::squareName(index) + QStringLiteral(", ") + content);
}

PictureCommands::View SquaresView::pictureView(qreal ratio) const
{
    PictureCommands::View view;
    // Listed by index even on a flipped board; the flag goes along separately.
    for (int i = 0; i < Board::SquareCount; ++i)
        view.position[static_cast<std::size_t>(i)] = m_square(i)->shownPicture();
    view.flipped = flipped();
    view.coordinates = coordinatesShown();
    view.ratio = ratio;
    return view;
}
