#pragma once

#include "gamefiles/appcontext.h"
#include "pictures/picturecommands.h"

#include <QObject>

#include <array>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QWidget;
class SquareLabel;

// How the board window shows its squares: where each one stands (turned or not), the files and
// ranks along the edges, and what a screen reader says of each square.
class SquaresView : public QObject {
    Q_OBJECT
public:
    using SquareAt = std::function<SquareLabel *(int index)>;

    // The options are the run's, so that the next board window shows the board the same way.
    SquaresView(QWidget *form, AppContext::ViewOptions &options, const Board &board, SquareAt square);

    // A square is a button to a screen reader; to be called before the first square is made.
    static void installAccessibility();
    // The View menu's entries.
    void addEntries(QMenu *view);
    // The coordinates' labels, made after the squares.
    void buildCoordinates();

    bool flipped() const { return m_options.flipped; }
    bool coordinatesShown() const { return m_options.coordinates; }
    void setFlipped(bool flipped);
    void setCoordinatesShown(bool shown);

    // Places every square and coordinate as the options say, and names every square.
    void place();
    // What a screen reader says of a square: "e2, White Pawn" or "e4, empty".
    void describe(int index);
    // What a picture of the board draws: the squares as shown, which during a step through the
    // moves list is not the model's position.
    PictureCommands::View pictureView(qreal ratio) const;

private:
    void setOption(bool &option, QAction *action, bool value);

    QWidget *m_form;
    AppContext::ViewOptions &m_options;
    const Board &m_board;
    SquareAt m_square;
    std::array<QLabel *, 16> m_coordinates{}; // eight files below the board, then eight ranks beside it
    QAction *m_flipAction = nullptr;
    QAction *m_coordinatesAction = nullptr;
};
